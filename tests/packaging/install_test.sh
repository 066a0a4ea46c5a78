#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree into a temporary prefix and checks that every file lands in its
# place with the right content. Usage: install_test.sh <build dir> <source dir>
set -euo pipefail
build=$1
src=$2
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "install"; }

while read -r f; do
  [[ -z $f || $f == \#* ]] && continue
  [ -f "$prefix/$f" ] || fail "missing $f"
done <"$here/installed_files.txt"
[ -x "$prefix/bin/kl709r-pc" ] || fail "bin/kl709r-pc is not executable"
[ -x "$prefix/bin/kl709r-log" ] || fail "bin/kl709r-log is not executable"
# The service's settings: below a prefix other than /usr, never in /etc.
cmp -s "$src/packaging/config/log.ini" "$prefix/etc/kl709r-pc/log.ini" || fail "etc/kl709r-pc/log.ini"

# Nothing else is installed (no test helpers, no headers, no settings file of the window).
extra=$(cd "$prefix" && find . -type f | sed 's#^\./##' | sort |
  comm -23 - <( (grep -v '^#' "$here/installed_files.txt"; echo etc/kl709r-pc/log.ini) | sort))
[ -z "$extra" ] || fail "unexpected files installed: $extra"

cmp -s "$src/lang/lang.ini" "$prefix/share/kl709r-pc/lang.ini" || fail "lang.ini differs"

desktop=$prefix/share/applications/kl709r-pc.desktop
head -n1 "$desktop" | grep -qx '\[Desktop Entry\]' || fail "desktop entry header"
for line in 'Type=Application' 'Exec=kl709r-pc' 'Icon=kl709r-pc' 'Categories=Utility;Science;'; do
  grep -qx "$line" "$desktop" || fail "desktop entry lacks $line"
done
! grep -qi '^Terminal=true' "$desktop" || fail "desktop entry asks for a terminal"

version=$(sed -n 's/.*kProgramVersion = "\(.*\)";.*/\1/p' "$build/generated/Version.h")
metainfo=$prefix/share/metainfo/io.github.kl709r_pc.kl709r_pc.metainfo.xml
python3 - "$metainfo" \
  "$prefix/share/icons/hicolor/scalable/apps/kl709r-pc.svg" "$version" <<'PY' || fail "metainfo or icon"
import sys, xml.etree.ElementTree as ET
meta = ET.parse(sys.argv[1]).getroot()
# The newest release is the version the program was built as.
assert meta.find("releases/release").get("version") == sys.argv[3], sys.argv[3]
assert meta.tag == "component" and meta.get("type") == "desktop-application", meta.tag
for tag in ("id", "name", "summary", "description", "metadata_license"):
    assert meta.find(tag) is not None, tag
# A reverse-DNS id, and the id of earlier releases still provided.
assert meta.find("id").text == "io.github.kl709r_pc.kl709r_pc", meta.find("id").text
assert meta.find("provides/id").text == "kl709r-pc"
assert meta.find("launchable").text == "kl709r-pc.desktop"
assert meta.find("provides/binary").text == "kl709r-pc"
assert meta.find("project_license").text == "GPL-3.0-or-later"
svg = ET.parse(sys.argv[2]).getroot()
assert svg.tag == "{http://www.w3.org/2000/svg}svg", svg.tag
PY
# The description passes AppStream's validation whole: no error, no warning.
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (package appstream)"
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli: $out"

grep -q 'hidraw' "$prefix/lib/udev/rules.d/70-kl709r.rules" || fail "udev rule does not match hidraw"
# The service's rule: the same match as the seat's rule, the group kl709r, never other users.
match() { grep -v '^#' "$1" | grep -o 'SUBSYSTEM=="hidraw", ATTRS{product}=="KL709-R"'; }
[ -n "$(match "$prefix/lib/udev/rules.d/70-kl709r-log.rules")" ] &&
  [ "$(match "$prefix/lib/udev/rules.d/70-kl709r-log.rules")" = \
    "$(match "$prefix/lib/udev/rules.d/70-kl709r.rules")" ] || fail "service rule match"
grep -v '^#' "$prefix/lib/udev/rules.d/70-kl709r-log.rules" |
  grep -q 'GROUP="kl709r", MODE="0660"' || fail "service rule group or mode"
# The unit starts the program this installation put in place, with its settings.
unit=$prefix/lib/systemd/system/kl709r-log.service
grep -qx "ExecStart=$prefix/bin/kl709r-log --config $prefix/etc/kl709r-pc/log.ini" "$unit" ||
  fail "service ExecStart: $(grep '^ExecStart=' "$unit")"
! grep -q '@' "$unit" || fail "unit has an unfilled name: $(grep '@' "$unit")"
# The template unit: one instance per serial number, its settings made from the default.
template=$prefix/lib/systemd/system/kl709r-log@.service
grep -qx "ExecStart=$prefix/bin/kl709r-log --config $prefix/etc/kl709r-pc/log-%i.ini --serial %i" \
  "$template" || fail "template ExecStart: $(grep '^ExecStart=' "$template")"
grep -qx "ExecStartPre=-+/bin/cp --no-clobber $prefix/share/kl709r-pc/log-serial.ini $prefix/etc/kl709r-pc/log-%i.ini" \
  "$template" || fail "template ExecStartPre: $(grep '^ExecStartPre=' "$template")"
! grep -q '@KL_' "$template" || fail "template has an unfilled name"
grep -qx 'License: GPL-3.0-or-later' "$prefix/share/doc/kl709r-pc/copyright" || fail "licence not stated"
echo "install tree complete: $prefix"
