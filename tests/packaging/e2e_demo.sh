#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end: install into a temporary prefix, start the installed program with --demo on a
# virtual X display, close it through its window's close button (WM_DELETE_WINDOW, as a
# window manager sends it), and check what it left behind.
#   Run 1, no settings of the user's yet, only a config.ini beside the executable that an
#          administrator's run left there: exit code 0, config.ini written in the user's
#          configuration folder (starting from that file, which stays unchanged) with the nine
#          keys of a first shutdown.
#   Run 2, recording switched on in that config.ini: a CSV log with gap-free record numbers.
# Usage: e2e_demo.sh <build dir> <send_wm_delete helper>
set -euo pipefail
build=$1
closer=$2

# Qt lines on stderr that mention an error but do no harm in this setting, by exact text.
harmless_stderr=(
  'Qt: Session management error:'  # no session manager on a bare X server
)

tmp=$(mktemp -d)
chmod 755 "$tmp"
app=""
xvfb=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  chmod -R u+w "$tmp" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$tmp"/*.err; do [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
  exit 1
}

# --- an installed copy, which cannot write beside its executable ---------------------------
prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
left_by_admin=$'; left by an administrator\r\n[Options]\r\n'
printf '%s' "$left_by_admin" >"$prefix/bin/config.ini"
chmod a-w "$prefix/bin"

# Root may write anywhere, so as root the program runs as an ordinary user.
run_as=()
home=$tmp/home
work=$tmp/work
runtime=$tmp/runtime
mkdir -p "$home/.config" "$work" "$runtime"
chmod 700 "$runtime"
if [ "$(id -u)" -eq 0 ]; then
  run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chown -R nobody:nogroup "$home" "$work" "$runtime"
fi
config_home=$home/.config

# --- a virtual display, open to local clients of any user ----------------------------------
# -noreset: by default the server resets when its last client leaves and drops a client that
# is connecting just then, as the second run's program does right after the first one ends.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ac -noreset 3>"$tmp/display" \
  2>"$tmp/xvfb.err" &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$tmp/display")

# The program starts with a clean environment; sanitizer settings of the test run carry over.
sanitizer_env=()
for var in ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS LSAN_OPTIONS; do
  [ -n "${!var:-}" ] && sanitizer_env+=("$var=${!var}")
done

# run_demo <name> <seconds>: starts the program, waits for its window, lets it run, closes it
# and checks it ended with code 0 and no error on stderr.
run_demo() {
  local name=$1 seconds=$2 ids="" rc=0
  (cd "$work" && exec "${run_as[@]}" env -i PATH=/usr/bin:/bin HOME="$home" \
    XDG_CONFIG_HOME="$config_home" XDG_RUNTIME_DIR="$runtime" DISPLAY="$DISPLAY" \
    LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "${sanitizer_env[@]}" "$prefix/bin/kl709r-pc" --demo) \
    >"$tmp/$name.out" 2>"$tmp/$name.err" &
  app=$!
  for _ in $(seq 300); do
    kill -0 "$app" 2>/dev/null || fail "$name: the program ended before its window appeared"
    ids=$(xdotool search --onlyvisible --name '^KL709R-PC' 2>/dev/null || true)
    [ -n "$ids" ] && break
    sleep 0.1
  done
  [ -n "$ids" ] || fail "$name: no window named KL709R-PC within 30 s"
  sleep "$seconds"
  local closed=""
  for id in $ids; do "$closer" "$id" && closed=$id && break; done
  [ -n "$closed" ] || fail "$name: no window took WM_DELETE_WINDOW"
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "$name: still running 10 s after its window was closed"
  wait "$app" || rc=$?
  app=""
  [ "$rc" -eq 0 ] || fail "$name: exit code $rc"
  local errors
  errors=$(grep -i 'error' "$tmp/$name.err" | grep -vF "${harmless_stderr[@]/#/-e}" || true)
  [ -z "$errors" ] || fail "$name: error output: $errors"
  if [ -s "$tmp/$name.err" ]; then
    echo "$name: stderr without errors:"
    sed 's/^/  /' "$tmp/$name.err"
  fi
}

crlf_lines() { tr -d '\r' <"$1"; }

# --- run 1: first start, first shutdown ----------------------------------------------------
run_demo first 3
cmp -s <(printf '%s' "$left_by_admin") "$prefix/bin/config.ini" ||
  fail "config.ini beside the executable changed: $(cat -A "$prefix/bin/config.ini")"
mapfile -t configs < <(find "$config_home" -name config.ini)
[ ${#configs[@]} -eq 1 ] || fail "expected one config.ini below $config_home, found ${#configs[@]}"
config=${configs[0]}
[ "$(dirname "$(dirname "$config")")" = "$config_home" ] ||
  [ "$(dirname "$(dirname "$(dirname "$config")")")" = "$config_home" ] ||
  fail "config.ini not in an application folder of XDG_CONFIG_HOME: $config"
expected='; left by an administrator
[Options]
Checkbox_NoScale=0
Checkbox_DataAcquistion=0
Language=1
DataAcquistionSpeed=0
SaveDate=1
SaveTime=1
SaveDataCnt=1
SaveOutputs=1
DIN1trigger=0'
[ "$(crlf_lines "$config")" = "$expected" ] || fail "first config.ini: $(cat -A "$config")"
echo "run 1: $config holds the nine keys of a first shutdown"

# --- run 2: recording switched on before start ---------------------------------------------
log=$work/log.csv
printf '[Options]\r\nFileName=%s\r\nCheckbox_DataAcquistion=1\r\n' "$log" >"$config"
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$config"
run_demo recording 3
[ -s "$log" ] || fail "no CSV log written at $log"
grep -qx 'Checkbox_DataAcquistion=1'$'\r' "$config" || fail "recording state not kept in config.ini"
line_re='^([0-9]+-[0-9]+-[0-9]{4};)?([0-9]+:[0-9]+:[0-9]+:[0-9]+;)?([0-9]+;)?[^;]+;((HI|LO);(HI|LO);)?'$'\r''$'
expected_number=1
lines=0
while IFS= read -r line || [ -n "$line" ]; do
  [[ $line =~ $line_re ]] || fail "CSV line $((lines + 1)) malformed: $(printf '%q' "$line")"
  number=${BASH_REMATCH[3]%;}
  [ "$number" = "$expected_number" ] ||
    fail "CSV line $((lines + 1)): record number '$number', expected $expected_number"
  expected_number=$((expected_number + 1))
  lines=$((lines + 1))
done <"$log"
[ "$lines" -gt 0 ] || fail "empty CSV log"
echo "run 2: $lines CSV records, numbered 1..$lines without gaps"
