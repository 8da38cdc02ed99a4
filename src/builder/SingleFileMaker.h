// The builder's side of the single-file installer (single/SingleFile.h): making NAME.run
// from a finished bundle, and unpacking one again for --list and --verify.
#pragma once

#include <string>
#include <vector>

#include "files/PathString.h"

// The launcher program that comes with the Installer at installer: beside it.
HostPath SingleFileLauncherPath(const HostPath& installer);

// Writes the single file output (mode 0755) holding the bundle folder, with the
// launcher, signed with signingKey unless it is empty. Written under a temporary name
// beside output and renamed into place when whole. False with a one-line reason.
bool WriteSingleFile(const HostPath& bundle, const HostPath& launcher, const HostPath& output,
                     const HostPath& signingKey, int threads, std::string* error);

// Unpacks the single file at file into a new private folder (made in XDG_RUNTIME_DIR,
// TMPDIR or /tmp; the caller removes it): the folder in *folder, even on failure, and the
// bundle in *bundle. It is checked against its manifest as the launcher checks it, and
// its launcher is checked to be whole.
bool UnpackSingleFile(const HostPath& file, std::string* folder, HostPath* bundle,
                      std::string* error);

// Adds to problems what is wrong with the signature over the whole single file at file
// for the public key in publicKeyFile: none, or one that does not match.
void CheckSingleFileSignature(const HostPath& file, const HostPath& publicKeyFile,
                              std::vector<std::string>* problems);

// Whether path is a single file (begins as one does), for --list, --verify and --force.
bool IsSingleFile(const HostPath& path);

// Removes a folder UnpackSingleFile or a build made.
void RemovePrivateFolder(const std::string& folder);
