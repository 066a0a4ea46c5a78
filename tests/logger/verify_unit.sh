#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the service unit with systemd-analyze verify, its program filled in as the built one
# (the installed one may not exist here) and its settings as the package's.
# Usage: verify_unit.sh <unit template> <built kl709r-log>
# Exit 77 (skipped) where systemd-analyze is missing.
set -euo pipefail
unit=$1
binary=$2
command -v systemd-analyze >/dev/null ||
  { echo "SKIP: systemd-analyze is not installed (package systemd)"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sed -e "s#@KL_UNIT_PROGRAM@#$binary#g" -e "s#@KL_UNIT_CONFIG@#/etc/kl709r-pc/log.ini#g" "$unit" \
  >"$tmp/kl709r-log.service"
grep -q "^ExecStart=$binary --config /etc/kl709r-pc/log.ini$" "$tmp/kl709r-log.service" ||
  { echo "FAIL: ExecStart is not the program with --config /etc/kl709r-pc/log.ini"; exit 1; }
! grep -q '@' "$tmp/kl709r-log.service" || { echo "FAIL: a name is left unfilled"; exit 1; }
# verify prints warnings and errors about the unit; any line naming it is a finding.
out=$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify "$tmp/kl709r-log.service" 2>&1) ||
  { echo "FAIL: $out"; exit 1; }
if grep -q 'kl709r-log.service' <<<"$out"; then echo "FAIL: $out"; exit 1; fi
for key in 'User=kl709r' 'Restart=on-failure' 'NoNewPrivileges=yes' 'ProtectSystem=strict' \
  'ProtectHome=yes' 'PrivateTmp=yes' 'ReadWritePaths=/var/lib/kl709r-pc' 'DevicePolicy=closed' \
  'DeviceAllow=char-hidraw rw'; do
  grep -qx "$key" "$unit" || { echo "FAIL: the unit lacks $key"; exit 1; }
done
echo "unit verified"
