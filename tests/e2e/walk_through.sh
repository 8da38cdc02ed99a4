#!/usr/bin/env bash
# Walks through an interactive installer on the X display in DISPLAY, as a user would,
# and saves a picture of every page:
#
#   walk_through.sh BUNDLE SHOTS [quit]
#
# Without "quit": Return on the splash window (Continue); read-me; license, where the
# first Continue is answered with Disagree (the page must stay) and the second with
# Agree; both message pages; the installation; Continue on the finish page.
# With "quit": splash, read-me, then the close box, answered with Cancel (the wizard
# must stay), then the Quit shortcut, answered with Quit.
# With "keys": the keyboard alone. Space on the splash window (its focus starts on
# Continue); Return on the read-me page; on the license page Return opens the sheet,
# the Quit shortcut there asks over the sheet, Escape keeps both, Escape on the sheet
# disagrees, Return twice agrees; on the first message page Tab, Tab, Space presses
# Continue (the hidden text view takes no Tab stop); on the second Tab, Space goes back
# and Return comes again; Return installs; the Quit shortcut on the finish page ends it.
# With "sheet-quit": to the license sheet by Return, then the Quit shortcut on the
# sheet, answered with Quit: the installer ends with nothing installed.
#
# The windows are found by their sizes: splash 340x332, wizard 560x344, license sheet
# 506x165; clicks go to the middles of the buttons. Prints the installer's exit status
# on the last line ("status N") and fails when a window does not behave.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=drive_lib.sh
source "$here/drive_lib.sh"

bundle=$1
shots=$2
mode=${3:-install}
mkdir -p "$shots"

# Button middles in content coordinates.
splash_continue=(219 302)
wizard_continue=(500 314)
sheet_disagree=(324 135)
sheet_agree=(436 135)
# What tells the wizard's pages apart: heading, text, progress; not the buttons, whose
# look changes with the pointer and the focus.
page=520x264+20+20

# WALK_LAUNCHER, when set, is a program that starts the bundle's Installer in its place
# (given the bundle's path, it must exec it, so that the process stays the one whose
# windows are looked for): the way to walk an installer elsewhere, such as in a chroot.
if [ -n "${WALK_LAUNCHER:-}" ]; then
  "$WALK_LAUNCHER" "$bundle" &
else
  "$bundle/Contents/MacOS/Installer" &
fi
pid=$!
finish() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
fail() {
  drive_fail "$@"
  finish
  exit 1
}

# Waits for the wizard to show something other than LOOK, then for the redraw to end;
# prints the new look.
next_page() {
  drive_wait_change "$wizard" "$1" "$page" || return 1
  drive_wait_still "$wizard" || return 1
  drive_look "$wizard" "$page"
}

# A window of the installer that is neither the wizard nor one of the windows given:
# the question of the close box or of the Quit shortcut.
wait_question() {
  local deadline=$((SECONDS + DRIVE_TIMEOUT)) w known
  while [ "$SECONDS" -lt "$deadline" ]; do
    for w in $(drive_windows_of "$pid"); do
      known=0
      for other in "$wizard" "$@"; do [ "$w" = "$other" ] && known=1; done
      [ "$known" = 0 ] && { echo "$w"; return 0; }
    done
    sleep 0.05
  done
  return 1
}

# True while window ID of the installer is visible.
visible() {
  drive_windows_of "$pid" | grep -qx "$1"
}

splash=$(drive_wait_window "$pid" 340 332) || fail "the splash window did not appear"
drive_focus "$splash"
drive_shot "$splash" "$shots/01-splash.png" || fail "no picture of the splash window"
if [ "$mode" = keys ]; then
  echo "splash window: Space presses the focused Continue"
  drive_key "$splash" space
else
  echo "splash window: Continue with Return"
  drive_key "$splash" Return
fi

wizard=$(drive_wait_window "$pid" 560 344) || fail "the wizard did not appear"
drive_wait_still "$wizard" || fail "the wizard never settled"
readme=$(drive_look "$wizard" "$page")
drive_shot "$wizard" "$shots/02-readme.png" || fail "no picture of the read-me page"
echo "read-me page"

if [ "$mode" = keys ] || [ "$mode" = sheet-quit ]; then
  echo "read-me page: Return presses Continue"
  drive_key "$wizard" Return
  license=$(next_page "$readme") || fail "Return did not lead to the license page"
  echo "license page: Return asks for agreement"
  drive_key "$wizard" Return
  sheet=$(drive_wait_window "$pid" 506 165) || fail "Return on the license asked nothing"
  drive_wait_still "$sheet"
  drive_shot_screen "$shots/04-license-sheet.png" "$sheet" "$wizard"
  echo "license sheet: the Quit shortcut asks over the sheet"
  drive_key "$sheet" ctrl+q
  question=$(wait_question "$sheet") || fail "the Quit shortcut on the sheet asked nothing"
  drive_wait_still "$question"
  drive_shot_screen "$shots/05-quit-over-sheet.png" "$question" "$sheet" "$wizard"
  echo "question: the Quit shortcut again asks nothing more"
  drive_key "$question" ctrl+q
  drive_wait_still "$question"
  [ "$(drive_windows_of "$pid" | wc -l)" -eq 3 ] || fail "a second Quit shortcut changed the windows"
  if [ "$mode" = sheet-quit ]; then
    echo "question: Return quits"
    drive_key "$question" Return
  else
    echo "question: Escape keeps the sheet"
    drive_key "$question" Escape
    drive_wait_gone "$question" "$pid" || fail "the question stayed after Escape"
    visible "$sheet" || fail "the license sheet went with the question"
    kill -0 "$pid" 2>/dev/null || fail "the installer ended although the question was cancelled"
    echo "license sheet: Escape disagrees"
    drive_key "$sheet" Escape
    drive_wait_gone "$sheet" "$pid" || fail "the license sheet stayed after Escape"
    drive_wait_still "$wizard"
    [ "$(drive_look "$wizard" "$page")" = "$license" ] || fail "Disagree did not keep the license page"
    echo "license page: Return, then Return agrees"
    drive_key "$wizard" Return
    sheet=$(drive_wait_window "$pid" 506 165) || fail "the second Return asked nothing"
    drive_key "$sheet" Return
    drive_wait_gone "$sheet" "$pid" || fail "Return did not agree"
    first=$(next_page "$license") || fail "Agree did not lead on"
    drive_focus "$wizard"
    drive_shot "$wizard" "$shots/06-message.png"
    echo "first message page: Tab, Tab, Space presses Continue"
    drive_key "$wizard" Tab Tab space
    second=$(next_page "$first") || fail "Tab, Tab, Space did not press Continue"
    echo "second message page: Tab, Space presses Go Back; Return comes again"
    drive_key "$wizard" Tab
    drive_shot "$wizard" "$shots/07-focus-on-go-back.png"
    drive_key "$wizard" space
    back=$(next_page "$second") || fail "Tab, Space did not press Go Back"
    [ "$back" = "$first" ] || fail "Go Back did not lead to the first message page"
    drive_key "$wizard" Return
    next_page "$first" >/dev/null || fail "Return did not lead to the second message page"
    echo "second message page: Return installs"
    drive_key "$wizard" Return
    drive_wait_change "$wizard" "$second" "$page" || fail "Return did not install"
    # The finish page is the first look that stays.
    drive_wait_still "$wizard"
    drive_shot "$wizard" "$shots/08-finish.png"
    echo "finish page: the Quit shortcut ends the installer"
    drive_key "$wizard" ctrl+q
  fi
elif [ "$mode" = quit ]; then
  echo "close box: asks whether to quit; Cancel keeps the wizard"
  drive_close_box "$wizard" || fail "could not press the close box"
  question=$(wait_question) || fail "the close box asked nothing"
  drive_shot_screen "$shots/03-quit-question.png" "$question" "$wizard"
  drive_key "$question" Escape
  drive_wait_gone "$question" "$pid" || fail "the question stayed after Cancel"
  kill -0 "$pid" 2>/dev/null || fail "the installer ended although Cancel was chosen"
  [ "$(drive_look "$wizard" "$page")" = "$readme" ] || fail "the read-me page changed under the question"

  echo "Quit shortcut: asks again; Quit ends the installer"
  drive_key "$wizard" ctrl+q
  question=$(wait_question) || fail "the Quit shortcut asked nothing"
  drive_wait_still "$question"
  drive_key "$question" Return
else
  drive_click "$wizard" "${wizard_continue[@]}"
  license=$(next_page "$readme") || fail "Continue did not lead to the license page"
  drive_shot "$wizard" "$shots/03-license.png"
  echo "license page: Continue, then Disagree"
  drive_click "$wizard" "${wizard_continue[@]}"
  sheet=$(drive_wait_window "$pid" 506 165) || fail "Continue on the license asked nothing"
  drive_shot_screen "$shots/04-license-sheet.png" "$sheet" "$wizard"
  drive_click "$sheet" "${sheet_disagree[@]}"
  drive_wait_gone "$sheet" "$pid" || fail "the license sheet stayed after Disagree"
  drive_wait_still "$wizard"
  [ "$(drive_look "$wizard" "$page")" = "$license" ] || fail "Disagree did not keep the license page"

  echo "license page: Continue, then Agree"
  drive_click "$wizard" "${wizard_continue[@]}"
  sheet=$(drive_wait_window "$pid" 506 165) || fail "the second Continue asked nothing"
  drive_click "$sheet" "${sheet_agree[@]}"
  drive_wait_gone "$sheet" "$pid" || fail "the license sheet stayed after Agree"
  first=$(next_page "$license") || fail "Agree did not lead on"
  drive_shot "$wizard" "$shots/05-message.png"
  echo "first message page"

  drive_click "$wizard" "${wizard_continue[@]}"
  second=$(next_page "$first") || fail "Continue did not lead to the second message page"
  drive_shot "$wizard" "$shots/06-message.png"
  echo "second message page: Continue installs"

  # The installation runs inside the click, moving the bar with every node; the finish
  # page is the first look after it that stays. Frames taken while it runs show the
  # installation page when it lasts long enough to be seen.
  drive_click "$wizard" "${wizard_continue[@]}"
  final=$(drive_shot_passing "$wizard" "$page" "$second" "$shots/07-installing.png")
  [ -s "$shots/07-installing.png" ] && echo "installation page"
  [ "$final" != "$second" ] || fail "Continue did not install"
  drive_shot "$wizard" "$shots/08-finish.png"
  echo "finish page: Continue ends the installer"
  drive_click "$wizard" "${wizard_continue[@]}"
fi

deadline=$((SECONDS + DRIVE_TIMEOUT))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "the installer did not end"
wait "$pid"
status=$?
echo "status $status"
