// The Installer's questions about what is installed, and removal, from the receipts
// installations leave (docs/receipts.md): --installed, --files, --verify and
// --uninstall, and the `uninstall` program kept beside each receipt.
#pragma once

#include "app/main/RunOptions.h"

// Runs the query of options (options.query is not kNone); the exit status.
int RunReceiptCommand(const RunOptions& options);
// Whether this Installer is the uninstall program of a receipt; then runs it with
// options (only --unattended and --help are taken) and sets *status.
bool RunIfUninstaller(const RunOptions& options, int* status);
