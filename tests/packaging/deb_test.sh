#!/usr/bin/env bash
# Builds the Debian package from the current build tree in a temporary folder and checks its
# files, its control fields and its maintainer scripts. Usage: deb_test.sh <build dir>
set -euo pipefail
build=$1
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack"; }
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kl709r-pc ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.01 ] || fail "Version: $(field Version)"
[[ $(field Section) =~ ^(science|electronics)$ ]] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "Maintainer/Description"
depends=$(field Depends)
for dep in libqt6widgets6 libqt6core6 libhidapi-hidraw0 libudev1 libc6 qt6-qpa-plugins; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
while read -r f; do
  [[ -z $f || $f == \#* ]] && continue
  grep -qx "./usr/$f" <<<"$contents" || fail "package lacks /usr/$f"
done <"$here/installed_files.txt"
dpkg-deb -c "$deb" | grep -E ' \./usr/bin/kl709r-pc$' | grep -q '^-rwxr-xr-x root/root' ||
  fail "executable mode or owner"

# Maintainer scripts: present, executable, and never failing when udev is missing or broken.
dpkg-deb -e "$deb" "$tmp/control"
for s in postinst postrm; do
  [ -x "$tmp/control/$s" ] || fail "$s missing or not executable"
done
mkdir "$tmp/nobin" "$tmp/badbin"
printf '#!/bin/sh\nexit 1\n' >"$tmp/badbin/udevadm"
chmod +x "$tmp/badbin/udevadm"
run_scripts() {
  PATH=$1 /bin/sh "$tmp/control/postinst" configure && PATH=$1 /bin/sh "$tmp/control/postrm" remove
}
run_scripts "$tmp/nobin" || fail "maintainer scripts fail without udevadm"
run_scripts "$tmp/badbin:/usr/bin:/bin" || fail "maintainer scripts fail with a failing udevadm"
echo "package complete: $(basename "$deb")"
