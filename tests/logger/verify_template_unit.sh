#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the template unit kl709r-log@.service for the instance A1B2C3 with systemd-analyze
# verify, its program filled in as the built one and its settings as the package's.
# Usage: verify_template_unit.sh <unit template> <built kl709r-log>
# Exit 77 (skipped) where systemd-analyze is missing.
set -euo pipefail
unit=$1
binary=$2
command -v systemd-analyze >/dev/null ||
  { echo "SKIP: systemd-analyze is not installed (package systemd)"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
instance=$tmp/kl709r-log@A1B2C3.service
sed -e "s#@KL_UNIT_PROGRAM@#$binary#g" -e "s#@KL_UNIT_CONFIG_DIR@#/etc/kl709r-pc#g" \
  -e "s#@KL_UNIT_DEFAULT_SETTINGS@#/usr/share/kl709r-pc/log-serial.ini#g" "$unit" >"$instance"
grep -qx "ExecStart=$binary --config /etc/kl709r-pc/log-%i.ini --serial %i" "$instance" ||
  { echo "FAIL: ExecStart is not the program with the instance's settings and serial number"; exit 1; }
grep -qx 'ExecStartPre=-+/bin/cp --no-clobber /usr/share/kl709r-pc/log-serial.ini /etc/kl709r-pc/log-%i.ini' \
  "$instance" || { echo "FAIL: the missing settings are not made from the default"; exit 1; }
! grep -q '@KL_' "$instance" || { echo "FAIL: a name is left unfilled"; exit 1; }
out=$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify "$instance" 2>&1) ||
  { echo "FAIL: $out"; exit 1; }
if grep -q 'kl709r-log@' <<<"$out"; then echo "FAIL: $out"; exit 1; fi
for key in 'User=kl709r' 'Restart=on-failure' 'RestartPreventExitStatus=2' 'NoNewPrivileges=yes' \
  'ProtectSystem=strict' 'ProtectHome=yes' 'PrivateTmp=yes' 'ReadWritePaths=/var/lib/kl709r-pc' \
  'StateDirectory=kl709r-pc/%i' 'WorkingDirectory=/var/lib/kl709r-pc/%i' 'DevicePolicy=closed' \
  'DeviceAllow=char-hidraw rw'; do
  grep -qx "$key" "$unit" || { echo "FAIL: the unit lacks $key"; exit 1; }
done
# The instance's default settings record into its own folder.
grep -qx 'FileName=data.csv' "$(dirname "$unit")/../config/log-serial.ini" ||
  { echo "FAIL: log-serial.ini does not record to data.csv in the instance's folder"; exit 1; }
echo "template unit verified"
