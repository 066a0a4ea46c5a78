#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program as an ordinary user (nobody) when ctest runs as root, because root may
# write into read-only folders and the read-only cases would be skipped. As a normal user the
# program runs directly. Usage: as_user.sh <program> [arguments...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
cd /tmp
if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$1"; then
  echo "SKIP: nobody cannot run $1 (its folder is closed to other users)"
  exit 77
fi
exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
