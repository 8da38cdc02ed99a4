# Driving real windows on an X display, as a user would: find a window by its size,
# wait for it, give it the keyboard focus, click at points of its content, press keys,
# press its close box and photograph it. Meant to be sourced by bash scripts.
#
# Under Xvfb there is no window manager: a window's X geometry is its content size,
# nobody gives a new window the focus, and a close box is only a WM_DELETE_WINDOW
# client message. Everything here waits for what it expects instead of sleeping a fixed
# time, and gives up after DRIVE_TIMEOUT seconds (default 20).

DRIVE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DRIVE_TIMEOUT=${DRIVE_TIMEOUT:-20}
DRIVE_XVFB_PID=

drive_fail() {
  echo "FAIL: $*" >&2
  return 1
}

# Starts Xvfb on a free display number and exports DISPLAY.
drive_start_xvfb() {
  local fifo_dir
  fifo_dir=$(mktemp -d)
  mkfifo "$fifo_dir/display"
  Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp -noreset \
    7>"$fifo_dir/display" >"$fifo_dir/xvfb.log" 2>&1 &
  DRIVE_XVFB_PID=$!
  local number
  if ! read -r -t "$DRIVE_TIMEOUT" number <"$fifo_dir/display"; then
    cat "$fifo_dir/xvfb.log" >&2
    rm -rf "$fifo_dir"
    drive_fail "Xvfb did not start"
    return 1
  fi
  rm -rf "$fifo_dir"
  export DISPLAY=":$number"
}

drive_stop_xvfb() {
  if [ -n "$DRIVE_XVFB_PID" ]; then
    kill "$DRIVE_XVFB_PID" 2>/dev/null || true
    wait "$DRIVE_XVFB_PID" 2>/dev/null || true
    DRIVE_XVFB_PID=
  fi
}

# The visible windows of a process, one id a line.
drive_windows_of() {
  local p
  # A single file's launcher runs the Installer as its child: the windows are the
  # child's.
  for p in "$1" $(pgrep -P "$1" 2>/dev/null); do
    xdotool search --onlyvisible --pid "$p" 2>/dev/null || true
  done
}

# "WIDTHxHEIGHT" of a window.
drive_size_of() {
  xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p'
}

# Prints the id of the visible window of process PID that is WIDTH x HEIGHT, waiting
# for it to appear.
drive_wait_window() {
  local pid=$1 size="$2x$3" deadline=$((SECONDS + DRIVE_TIMEOUT)) w
  while [ "$SECONDS" -lt "$deadline" ]; do
    for w in $(drive_windows_of "$pid"); do
      if [ "$(drive_size_of "$w")" = "$size" ]; then
        echo "$w"
        return 0
      fi
    done
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  drive_fail "no visible $size window of process $pid"
}

# Waits until window ID of process PID is no longer visible.
drive_wait_gone() {
  local id=$1 deadline=$((SECONDS + DRIVE_TIMEOUT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! xdotool search --onlyvisible --all --pid "$2" 2>/dev/null | grep -qx "$id"; then
      return 0
    fi
    sleep 0.05
  done
  drive_fail "window $id is still visible"
}

# A fingerprint of what window ID shows now; with REGION (WIDTHxHEIGHT+X+Y), of that
# part of it only, so that the hover and focus marks of buttons outside it do not count.
drive_look() {
  if [ -n "${2:-}" ]; then
    xwd -silent -id "$1" 2>/dev/null | convert xwd:- -crop "$2" +repage rgb:- 2>/dev/null |
      md5sum | cut -d' ' -f1
  else
    xwd -silent -id "$1" 2>/dev/null | md5sum | cut -d' ' -f1
  fi
}

# Takes pictures of window ID while its REGION changes, until that has looked the same
# ten pictures in a row, other than the fingerprint FROM; saves the middle one of those
# that showed neither FROM nor the end as FILE (none when nothing came between), and
# prints the fingerprint of the end. For a page that passes, such as an installation.
drive_shot_passing() {
  local id=$1 region=$2 from=$3 file=$4 frames n=0 still=0 previous=$3 look i
  local deadline=$((SECONDS + DRIVE_TIMEOUT)) passing=()
  frames=$(mktemp -d)
  while [ "$SECONDS" -lt "$deadline" ] && [ "$still" -lt 10 ]; do
    n=$((n + 1))
    xwd -silent -id "$id" >"$frames/$n.xwd" 2>/dev/null || break
    look=$(convert "xwd:$frames/$n.xwd" -crop "$region" +repage rgb:- | md5sum | cut -d' ' -f1)
    echo "$look" >"$frames/$n.look"
    if [ "$look" = "$previous" ] && [ "$look" != "$from" ]; then
      still=$((still + 1))
    else
      still=0
    fi
    previous=$look
    sleep 0.05
  done
  for ((i = 1; i <= n; i++)); do
    look=$(cat "$frames/$i.look" 2>/dev/null)
    if [ -n "$look" ] && [ "$look" != "$from" ] && [ "$look" != "$previous" ]; then
      passing+=("$i")
    fi
  done
  if [ "${#passing[@]}" -gt 0 ]; then
    convert "xwd:$frames/${passing[$((${#passing[@]} / 2))]}.xwd" "$file"
  fi
  rm -rf "$frames"
  echo "$previous"
}

# Waits until window ID (or its REGION) shows something other than the fingerprint LOOK.
drive_wait_change() {
  local id=$1 look=$2 region=${3:-} deadline=$((SECONDS + DRIVE_TIMEOUT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(drive_look "$id" "$region")" != "$look" ] && return 0
    sleep 0.05
  done
  drive_fail "window $id did not change"
}

# Waits until window ID has looked the same for a moment, so that a picture of it is
# not taken halfway through a redraw.
drive_wait_still() {
  local id=$1 deadline=$((SECONDS + DRIVE_TIMEOUT)) last now
  last=$(drive_look "$id")
  while [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.15
    now=$(drive_look "$id")
    [ "$now" = "$last" ] && return 0
    last=$now
  done
  drive_fail "window $id never stopped changing"
}

# Clicks the left button at X, Y of window ID's content.
drive_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Gives window ID the keyboard focus, as a window manager gives it to the window the
# user turns to.
drive_focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

# Gives window ID the keyboard focus and presses KEYS (xdotool key names).
drive_key() {
  local id=$1
  shift
  drive_focus "$id"
  xdotool key --clearmodifiers "$@"
}

# Presses the close box of window ID.
drive_close_box() {
  python3 "$DRIVE_DIR/close_window.py" "$1"
}

# Saves a PNG of window ID as FILE, once it has stopped changing.
drive_shot() {
  drive_wait_still "$1" || return 1
  import -window "$1" "$2"
}

# "X Y WIDTH HEIGHT" of window ID on the screen.
drive_rect_of() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF}
    END {print x, y, w, h}'
}

# Saves a PNG of the part of the screen that windows ID... cover together: a sheet with
# the window it stands on, as the user sees them. Waits for the first one to settle.
drive_shot_screen() {
  local file=$1
  shift
  drive_wait_still "$1" || return 1
  local left=100000 top=100000 right=0 bottom=0 x y w h id
  for id in "$@"; do
    read -r x y w h < <(drive_rect_of "$id")
    [ -n "$h" ] || return 1
    ((x < left)) && left=$x
    ((y < top)) && top=$y
    ((x + w > right)) && right=$((x + w))
    ((y + h > bottom)) && bottom=$((y + h))
  done
  import -window root -crop "$((right - left))x$((bottom - top))+${left}+${top}" +repage "$file"
}
