// The builder's side of a bundle's manifest (install/BundleManifest.h): writing it for
// a finished bundle, signing it with an Ed25519 key, making such keys, and checking a
// bundle's files and signature against it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "files/PathString.h"

// Hashes every file below contentsFolder into its Manifest.sha256 and, when keyFile is
// not empty, signs it into Manifest.sig. False with a one-line reason in *error. A file
// whose path relative to contentsFolder is in written (hashed by the one who wrote it,
// from the bytes it wrote) is not read again: its hash is taken from there. The others
// are read on up to threads threads.
bool SealBundle(const HostPath& contentsFolder, const HostPath& keyFile, std::string* error,
                const std::unordered_map<std::string, std::string>* written = nullptr,
                int threads = 1);

// Whether keyFile holds a secret key made by MakeSigningKey, so that a build can be
// refused before it starts rather than once it is done.
bool IsSigningKey(const HostPath& keyFile);

// Makes a new key pair: the secret key in keyFile (created new, readable by its owner
// only) and the public key in keyFile.pub. The secret key is never printed.
bool MakeSigningKey(const HostPath& keyFile, std::string* error);

// Adds to problems every difference between the files below contentsFolder and its
// manifest (a changed, missing or added file, a manifest that cannot be read) and,
// with a publicKeyFile, a signature that is missing or does not match. Only regular
// files count, each as it is itself: a link, pipe or device where the manifest names a
// file is a problem, never followed. Messages name files from the bundle folder
// ("Contents/..."). *sealed tells whether there is a manifest at all,
// *signatureUnchecked whether there is a signature that was not checked (no key given).
void CheckSeal(const HostPath& contentsFolder, const HostPath& publicKeyFile, bool* sealed,
               bool* signatureUnchecked, std::vector<std::string>* problems);

// Signs text with the secret key in keyFile: the crypto_sign_BYTES of the signature in
// *signature. False with a one-line reason.
bool SignText(const HostPath& keyFile, const std::string& text, std::string* signature,
              std::string* error);

// Whether signature signs text for the public key in publicKeyFile; when not, why in
// *problem.
bool VerifyText(const HostPath& publicKeyFile, const std::string& text,
                const std::string& signature, std::string* problem);
