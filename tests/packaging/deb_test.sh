#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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
# The version the build was configured with (its one source is the top CMakeLists.txt).
version=$(sed -n 's/.*kProgramVersion = "\(.*\)";.*/\1/p' "$build/generated/Version.h")
[ -n "$version" ] || fail "no version in $build/generated/Version.h"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[[ $(field Section) =~ ^(science|electronics)$ ]] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "Maintainer/Description"
depends=$(field Depends)
for dep in libqt6widgets6 libqt6core6 libhidapi-hidraw0 libudev1 libc6 qt6-qpa-plugins adduser; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
while read -r f; do
  [[ -z $f || $f == \#* ]] && continue
  grep -qx "./usr/$f" <<<"$contents" || fail "package lacks /usr/$f"
done <"$here/installed_files.txt"
for exe in kl709r-pc kl709r-log; do
  dpkg-deb -c "$deb" | grep -E " \./usr/bin/$exe\$" | grep -q '^-rwxr-xr-x root/root' ||
    fail "$exe: executable mode or owner"
done
# The service's settings in /etc, kept by dpkg as a configuration file.
grep -qx './etc/kl709r-pc/log.ini' <<<"$contents" || fail "package lacks /etc/kl709r-pc/log.ini"
# The unit starts the packaged program with the packaged settings.
dpkg-deb -x "$deb" "$tmp/root"
grep -qx 'ExecStart=/usr/bin/kl709r-log --config /etc/kl709r-pc/log.ini' \
  "$tmp/root/usr/lib/systemd/system/kl709r-log.service" || fail "service ExecStart"
grep -qx 'ExecStart=/usr/bin/kl709r-log --config /etc/kl709r-pc/log-%i.ini --serial %i' \
  "$tmp/root/usr/lib/systemd/system/kl709r-log@.service" || fail "template service ExecStart"
! grep -q '^\./usr/etc' <<<"$contents" || fail "settings under /usr/etc"

# Maintainer scripts: present, executable, and never failing when udev is missing or broken.
dpkg-deb -e "$deb" "$tmp/control"
for s in postinst prerm postrm; do
  [ -x "$tmp/control/$s" ] || fail "$s missing or not executable"
done
grep -qx '/etc/kl709r-pc/log.ini' "$tmp/control/conffiles" || fail "conffiles"
# The service is neither enabled nor started by the package; removal stops it.
! grep -v '^ *#' "$tmp/control/postinst" | grep -Eq 'systemctl[^#]*(enable|start)' ||
  fail "postinst starts the service"
grep -q 'systemctl stop kl709r-log.service' "$tmp/control/prerm" || fail "prerm does not stop the service"
grep -q "systemctl stop 'kl709r-log@\*.service'" "$tmp/control/prerm" || fail "prerm does not stop the instances"
! grep -Eq 'rm .*(/var/lib|deluser)' "$tmp/control/postrm" || fail "postrm deletes records or the user"

# Stand-ins: udevadm fails, getent finds no user, adduser writes down how it was called and
# systemctl does nothing, so that no user is created and no service touched on this machine.
mkdir "$tmp/nobin" "$tmp/badbin"
printf '#!/bin/sh\nexit 1\n' >"$tmp/badbin/udevadm"
printf '#!/bin/sh\nexit 2\n' >"$tmp/badbin/getent"
printf '#!/bin/sh\nexit 0\n' >"$tmp/badbin/systemctl"
printf '#!/bin/sh\necho "adduser $*" >>"%s"\n' "$tmp/calls" >"$tmp/badbin/adduser"
printf '#!/bin/sh\necho "install $*" >>"%s"\n' "$tmp/calls" >"$tmp/badbin/install"
chmod +x "$tmp/badbin/udevadm" "$tmp/badbin/getent" "$tmp/badbin/adduser" "$tmp/badbin/systemctl" \
  "$tmp/badbin/install"
run_scripts() {
  PATH=$1 /bin/sh "$tmp/control/postinst" configure && PATH=$1 /bin/sh "$tmp/control/prerm" remove &&
    PATH=$1 /bin/sh "$tmp/control/postrm" remove
}
run_scripts "$tmp/nobin" 2>/dev/null || fail "maintainer scripts fail without udevadm or adduser"
run_scripts "$tmp/badbin:/bin" || fail "maintainer scripts fail with a failing udevadm"
# The home folder exists before adduser runs, so that adduser does not warn about it.
[ "$(cat "$tmp/calls")" = "install -d -m 0755 /var/lib/kl709r-pc
adduser --system --group --no-create-home --home /var/lib/kl709r-pc --gecos KL709R recorder kl709r" ] ||
  fail "postinst called: $(cat "$tmp/calls")"
echo "package complete: $(basename "$deb")"
