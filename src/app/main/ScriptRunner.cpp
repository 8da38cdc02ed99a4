/*
 * Compiles and runs one script through a system component. Compile must succeed before Execute,
 * and each new Compile first releases what the runner holds.
 */
#include "app/main/ScriptRunner.h"

#include <cstring>

ScriptRunner::~ScriptRunner() { Release(); }

bool ScriptRunner::Compile(const char* source) {
  if (component_ != nullptr) Release();
  script_ = kOSANullScript;
  result_ = kOSANullScript;
  component_ = OpenDefaultComponent(kOSAComponentType, kAppleScriptSubtype);
  // With a null source the component stays open until Release closes it.
  if (component_ == nullptr || source == nullptr) return false;
  return OSACompile(component_, source, std::strlen(source), kOSAModeNull, &script_) == noErr;
}

bool ScriptRunner::Execute() {
  if (component_ == nullptr) return false;
  return OSAExecute(component_, script_, kOSANullScript, kOSAModeNull, &result_) == noErr;
}

bool ScriptRunner::Release() {
  // Both disposals need the open component, so it is closed last.
  if (script_ != kOSANullScript) {
    OSADispose(component_, script_);
    script_ = kOSANullScript;
  }
  if (result_ != kOSANullScript) {
    OSADispose(component_, result_);
    result_ = kOSANullScript;
  }
  if (component_ != nullptr) {
    CloseComponent(component_);
    component_ = nullptr;
  }
  return true;
}
