/*
 * Keeps the closing AppleScript as one string and takes it through compile, execute and release.
 */
#include "app/main/ClosingScript.h"

#include "app/main/ScriptRunner.h"

// The included header's extern declaration gives this const array external linkage.
const char kClosingScript[] =
    "tell application \"System Preferences\"\n"
    "activate\n"
    "set current pane to pane id \"com.apple.preference.desktopscreeneffect\"\n"
    "end tell\n"
    "tell application \"System Events\" to tell application process \"System Preferences\"\n"
    "tell window 1\n"
    "tell tab group 1\n"
    "click radio button 2\n"
    "end tell\n"
    "end tell\n"
    "end tell\n";

void RunClosingScript() {
  ScriptRunner runner;
  runner.Compile(kClosingScript);
  runner.Execute();
  runner.Release();
}
