// Compiles one AppleScript source text and runs it through the system's script
// component. Owns the component instance, the compiled script and the last result, and
// gives them back in Release (also called by the destructor). Not copyable.
#pragma once

#include "platform/script/ScriptComponent.h"

class ScriptRunner {
 public:
  ScriptRunner() = default;
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // True when source compiled. A runner holds one script: a second compile releases the
  // first script and its component.
  bool Compile(const char* source);
  // True when the compiled script ran without error; returns when it has finished.
  bool Execute();
  // Disposes the script and the result and closes the component; always true, and
  // harmless twice.
  bool Release();

 private:
  ComponentInstance component_ = nullptr;
  OSAID script_ = kOSANullScript;
  OSAID result_ = kOSANullScript;
};
