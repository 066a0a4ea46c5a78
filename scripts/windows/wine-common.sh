# SPDX-License-Identifier: GPL-3.0-or-later
# Shared steps of the Windows runs under Wine (scripts/windows/wine-e2e, wine-install): a
# virtual display, starting and closing the window from outside, its pictures, CSV checks.
# Sourced, not run. Sets kl_tmp, a scratch folder removed at exit.

kl_tmp=$(mktemp -d)
kl_xvfb=""
kl_app=""   # the running kl709r-pc.exe (its Unix process)
kl_win=""   # its X window
kl_name=""  # the name of the current run, for its output files
kl_cleanup() {
  [ -n "$kl_app" ] && kill "$kl_app" 2>/dev/null || true
  [ -n "$kl_xvfb" ] && kill "$kl_xvfb" 2>/dev/null || true
  rm -rf "$kl_tmp"
}
trap kl_cleanup EXIT

kl_fail() {
  echo "FAIL: $*" >&2
  for f in "$kl_tmp"/*.err; do [ -s "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }; done
  exit 1
}

# A Unix path as Windows names it through Wine's drive Z:.
kl_windows_path() { printf 'Z:%s' "${1//\//\\}"; }
kl_wine_path() { kl_windows_path "$1"; }

# Xvfb without a window manager (Wine then draws no frame: the X window is the client area).
kl_wine_start_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$kl_tmp/display" \
    2>"$kl_tmp/xvfb.log" &
  kl_xvfb=$!
  for _ in $(seq 100); do [ -s "$kl_tmp/display" ] && break; sleep 0.1; done
  [ -s "$kl_tmp/display" ] || kl_fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$kl_tmp/display")
}

# kl_wine_start_window EXE NAME: starts EXE --demo from its folder and waits for its window.
kl_wine_start_window() {
  local exe=$1
  kl_name=$2
  (cd "$(dirname "$exe")" && exec /usr/lib/wine/wine64 "$exe" --demo) \
    >"$kl_tmp/$kl_name.out" 2>"$kl_tmp/$kl_name.err" &
  kl_app=$!
  kl_win=""
  for _ in $(seq 600); do
    kill -0 "$kl_app" 2>/dev/null || kl_fail "$kl_name: the program ended before its window appeared"
    kl_win=$(xdotool search --onlyvisible --name '^KL709R-PC' 2>/dev/null | head -n 1 || true)
    [ -n "$kl_win" ] && break
    sleep 0.1
  done
  [ -n "$kl_win" ] || kl_fail "$kl_name: no window named KL709R-PC within 60 s"
  # Into the corner: Wine under Xvfb leaves part of a window drawn at its first place blank.
  xdotool windowmove "$kl_win" 0 0
  sleep 1.5
}

# The window's title and its client area (570 x 677, fixed).
kl_wine_check_window() {
  local title geometry
  title=$(xdotool getwindowname "$kl_win")
  [[ $title == KL709R-PC* ]] || kl_fail "window title '$title'"
  geometry=$(xdotool getwindowgeometry "$kl_win" | sed -n 's/.*Geometry: //p')
  [ "$geometry" = "570x677" ] || kl_fail "window client area $geometry, expected 570x677"
  echo "window: '$title', client area $geometry"
}

# kl_wine_shot FILE.ppm: the window's picture, as the display shows it.
kl_wine_shot() {
  xwd -silent -root | xwdtopnm 2>/dev/null | pnmcut -left 0 -top 0 -width 570 -height 677 >"$1"
}

# kl_ppm_differ A B TOP BOTTOM: the share of pixels (percent) that differ between two
# pictures of the same size, in rows TOP..BOTTOM.
kl_ppm_differ() {
  python3 - "$@" <<'PY'
import sys
def load(name):
    data = open(name, 'rb').read()
    parts = data.split(maxsplit=4)  # P6 width height maxval pixels
    return int(parts[1]), parts[4]
(w, a), (_, b) = load(sys.argv[1]), load(sys.argv[2])
top, bottom = int(sys.argv[3]), int(sys.argv[4])
start, end = top * w * 3, bottom * w * 3
differ = sum(1 for i in range(start, end, 3) if a[i:i + 3] != b[i:i + 3])
print(100 * differ // ((bottom - top) * w))
PY
}

# Every tab (clicked at its caption) shows a page of its own. The captions lie on the tab
# bar's row at these x positions; the pages below differ in most of their pixels.
kl_wine_check_tabs() {
  local xs=(60 195 315 405) i j share
  for i in "${!xs[@]}"; do
    xdotool mousemove --window "$kl_win" "${xs[$i]}" 68 click 1
    sleep 1
    kl_wine_shot "$kl_tmp/tab$i.ppm"
  done
  for i in "${!xs[@]}"; do
    for ((j = i + 1; j < ${#xs[@]}; j++)); do
      share=$(kl_ppm_differ "$kl_tmp/tab$i.ppm" "$kl_tmp/tab$j.ppm" 100 650)
      [ "$share" -ge 10 ] || kl_fail "tabs $i and $j show nearly the same page ($share % of pixels differ)"
    done
  done
  xdotool mousemove --window "$kl_win" "${xs[0]}" 68 click 1
  sleep 1
  echo "window: each of the ${#xs[@]} tabs shows its own page"
}

# The language list (at the top right) switches every text: the window in English (first
# start) and, after choosing "Polski", in Polish. With a folder, both pictures are kept.
kl_wine_check_language() {
  local pictures=$1 share
  kl_wine_shot "$kl_tmp/english.ppm"
  xdotool mousemove --window "$kl_win" 510 22 click 1  # opens the list
  sleep 1
  xdotool key Escape Up  # closes it, then the entry above "English"
  sleep 1.5
  kl_wine_shot "$kl_tmp/polish.ppm"
  share=$(kl_ppm_differ "$kl_tmp/english.ppm" "$kl_tmp/polish.ppm" 0 100)
  [ "$share" -ge 2 ] || kl_fail "choosing Polski changed no text of the top rows ($share %)"
  if [ -n "$pictures" ]; then
    mkdir -p "$pictures"
    pnmtopng "$kl_tmp/english.ppm" >"$pictures/windows-wine-en.png" 2>/dev/null
    pnmtopng "$kl_tmp/polish.ppm" >"$pictures/windows-wine-pl.png" 2>/dev/null
  fi
  echo "window: the language list switched the texts to Polish"
}

# Closes the window as its close box does (Alt+F4 asks Windows for SC_CLOSE) and checks that
# the program ends with code 0 and without errors.
kl_wine_close_window() {
  local rc=0
  xdotool windowfocus "$kl_win" 2>/dev/null || true
  xdotool key alt+F4
  for _ in $(seq 150); do kill -0 "$kl_app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$kl_app" 2>/dev/null && kl_fail "$kl_name: still running 15 s after Alt+F4"
  wait "$kl_app" || rc=$?
  kl_app=""
  [ "$rc" -eq 0 ] || kl_fail "$kl_name: exit code $rc"
  if grep -qi 'error' "$kl_tmp/$kl_name.err"; then
    kl_fail "$kl_name: error output: $(grep -i error "$kl_tmp/$kl_name.err")"
  fi
}

# kl_check_csv FILE: CRLF records with gap-free numbers from 1; sets kl_csv_lines.
kl_check_csv() {
  local line number expected=1 re
  re='^([0-9]+-[0-9]+-[0-9]{4};)?([0-9]+:[0-9]+:[0-9]+:[0-9]+;)?([0-9]+;)?[^;]+;((HI|LO);(HI|LO);)?'$'\r''$'
  [ -s "$1" ] || kl_fail "no CSV records in $1"
  kl_csv_lines=0
  while IFS= read -r line || [ -n "$line" ]; do
    [[ $line =~ $re ]] || kl_fail "$1 line $expected malformed: $(printf '%q' "$line")"
    number=${BASH_REMATCH[3]%;}
    [ "$number" = "$expected" ] || kl_fail "$1 line $expected: record number '$number'"
    expected=$((expected + 1))
  done <"$1"
  kl_csv_lines=$((expected - 1))
}
