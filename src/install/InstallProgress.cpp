/*
 * Keeps one function and its context for the whole process, without a lock; with no function set,
 * reporting does nothing.
 */
#include "install/InstallProgress.h"

namespace {

InstallProgressFunction progressFunction = nullptr;
void* progressContext = nullptr;

}  // namespace

void SetInstallProgressCallback(InstallProgressFunction function, void* context) {
  progressFunction = function;
  progressContext = context;
}

void ReportInstallProgress() {
  if (progressFunction != nullptr) progressFunction(progressContext);
}
