// The process-wide install progress callback: called once per installed file, folder
// and top-level item, which is how a progress bar follows an installation.
#pragma once

using InstallProgressFunction = void (*)(void* context);

// Replaces the process-wide pair; a null function stops the calls. The context stays
// the caller's.
void SetInstallProgressCallback(InstallProgressFunction function, void* context);

// Calls the registered function, if any, with its context.
void ReportInstallProgress();
