/*
 * Seals a bundle's Contents folder and checks such a seal later, using libsodium's Ed25519
 * signatures. Sealing hashes the files found in the folder, writes the hashes as a manifest and,
 * given a secret key, signs the manifest's exact text, so one signature covers the whole tree
 * through its hashes. Checking goes the other way: it compares the folder with the manifest, then
 * the manifest with the signature, and gathers problems instead of stopping at the first differing
 * file. Key files are one line of text, a head naming the kind of key and then hexadecimal digits,
 * and the same reader serves both kinds. The last two functions sign and verify a text held in
 * memory with those same keys.
 */
#include "builder/BundleSeal.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "builder/HostText.h"
#include "files/FileError.h"
#include "files/FolderListing.h"
#include "files/HostAttributes.h"
#include "files/WholeFile.h"
#include "install/BundleManifest.h"

namespace {

// Both heads end in a space and are written and compared byte for byte, so a change here makes
// existing key files unreadable. As they differ, a public key given where a secret one is wanted
// is refused by its head, before its length matters.
constexpr char kSecretHead[] = "mkinstaller-ed25519-secret-key ";
constexpr char kPublicHead[] = "mkinstaller-ed25519-public-key ";

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

HostPath Join(const HostPath& folder, const std::string& relative) {
  return folder.JoinHost(relative);
}

// The mode decides what happens to a file already there: "wb" replaces its contents, while "wx"
// fails if the path exists. Both are used here, the second for new key files.
bool WriteText(const HostPath& path, const std::string& text, const char* mode) {
  File file(OpenStdFile(path, mode));
  if (!file) return false;
  bool written =
      fwrite(text.data(), 1, text.size(), file.get()) == text.size() && fflush(file.get()) == 0;
  // Noted before the close below, which may set errno itself and hide why the write failed.
  if (!written) NoteFileError(errno);
  // release() gives up ownership first, so the deleter does not close the file a second time. The
  // result of the close counts too, as a write error may show up only then.
  bool closed = fclose(file.release()) == 0;
  return written && closed;
}

// The bytes of a key file: its head, then the key in hexadecimal.
bool ReadKey(const HostPath& path, const char* head, size_t size, std::string* key) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  size_t headLength = std::strlen(head);
  // A text shorter than the head also fails this comparison, so the subtraction of headLength
  // below cannot wrap round. The key is still untouched on this return.
  if (text.compare(0, headLength, head) != 0) return false;
  key->assign(size, '\0');
  // With no end pointer given, the decoder fails on any character that is not a hex digit and on
  // more than size bytes, but accepts fewer; the length test catches those. A secret key of 64
  // bytes thus needs exactly 128 digits after the head.
  size_t length = 0;
  bool read =
      sodium_hex2bin(reinterpret_cast<unsigned char*>(key->data()), size, text.data() + headLength,
                     text.size() - headLength, nullptr, &length, nullptr) == 0 &&
      length == size;
  // A failed decoding may already have stored part of a key.
  if (!read) sodium_memzero(key->data(), key->size());
  return read;
}

std::string Hex(const unsigned char* bytes, size_t size) {
  // The encoder ends its output with a zero byte and needs room for it: 64 bytes take a buffer of
  // 129, and pop_back leaves the 128 digits.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

// A manifest cannot hold its own hash, and the signature is made after it, so neither is ever
// listed. Sealing and checking must both skip the same two names, or a freshly sealed bundle would
// show them as added files.
bool IsManifestFile(const std::string& relative) {
  return relative == BundleManifest::kFileName || relative == BundleManifest::kSignatureName;
}

// Brings its own ": " so that callers can append it to a message whether or not a reason was
// recorded. Call it before other file work that could replace the last error.
std::string Cause() {
  std::string text = LastFileErrorText();
  return text.empty() ? std::string() : ": " + text;
}

}  // namespace

// Hashes found in written, keyed by path relative to contentsFolder, go into the manifest without
// reading those files again, so they must match what is on disk now. The other files are hashed on
// up to threads threads, the calling one included.
bool SealBundle(const HostPath& contentsFolder, const HostPath& keyFile, std::string* error,
                const std::unordered_map<std::string, std::string>* written, int threads) {
  std::vector<std::string> files;
  if (!ListTreeFiles(contentsFolder, &files)) {
    *error = "could not list the bundle's files for its manifest" + Cause();
    return false;
  }
  std::map<std::string, std::string> hashes;
  // These point into files, which must not change until the hashes are collected.
  std::vector<const std::string*> unknown;
  for (const std::string& relative : files) {
    if (IsManifestFile(relative)) continue;
    if (written != nullptr) {
      auto known = written->find(relative);
      if (known != written->end()) {
        hashes[relative] = known->second;
        continue;
      }
    }
    unknown.push_back(&relative);
  }
  // The executable and the libraries it carries make up most of the bytes left.
  std::vector<std::string> found(unknown.size());
  // Chars and not vector<bool>, which packs several flags into one byte: threads setting
  // neighbouring flags would then race.
  std::vector<char> read(unknown.size(), 0);
  std::atomic<size_t> next{0};
  auto work = [&]() {
    // Each fetch of next claims one index for one thread, so no two threads write the same element
    // of read or found, and a thread held up by a big file does not delay the others.
    for (size_t i = next++; i < unknown.size(); i = next++) {
      read[i] = HashFile(Join(contentsFolder, *unknown[i]), &found[i]) ? 1 : 0;
    }
  };
  std::vector<std::thread> helpers;
  // The calling thread works too, hence the minus one: 3 files and 8 threads give 2 helpers, and a
  // threads of 0 or less counts as 1 and gives none. With no files the subtraction wraps to a huge
  // number, which the next line must put back to 0.
  size_t extra = std::min(unknown.size(), static_cast<size_t>(std::max(1, threads))) - 1;
  if (unknown.empty()) extra = 0;
  for (size_t i = 0; i < extra; ++i) helpers.emplace_back(work);
  work();
  // After the joins the results can be read without locks.
  for (std::thread& helper : helpers) helper.join();
  // Runs in listing order, so which failure is reported does not depend on thread timing. If the
  // second reading succeeds, its hash is used and sealing goes on.
  for (size_t i = 0; i < unknown.size(); ++i) {
    const std::string& relative = *unknown[i];
    // Read again here for the host's reason, which stays with the thread that met it.
    if (!read[i] && !HashFile(Join(contentsFolder, relative), &found[i])) {
      *error = "could not read Contents/" + relative + " for the manifest" + Cause();
      return false;
    }
    hashes[relative] = std::move(found[i]);
  }
  std::string manifest = BundleManifest::Format(hashes);
  if (!WriteText(Join(contentsFolder, BundleManifest::kFileName), manifest, "wb")) {
    *error = std::string("could not write Contents/") + BundleManifest::kFileName + Cause();
    return false;
  }
  // Without a key the bundle is still sealed, with a manifest but no signature.
  if (keyFile.empty()) return true;
  // Only a negative result is a failure: sodium_init returns 1 when it has already run, so calling
  // it in every function that needs it does no harm.
  if (sodium_init() < 0) {
    *error = "the signing library could not start";
    return false;
  }
  std::string secret;
  if (!ReadKey(keyFile, kSecretHead, crypto_sign_SECRETKEYBYTES, &secret)) {
    *error = "--sign " + keyFile.Bytes() + ": not a secret key made by mkinstaller --new-key";
    return false;
  }
  unsigned char signature[crypto_sign_BYTES];
  // Signs the same string that was written in binary mode, so the bytes on disk are the bytes
  // signed, with no line ends translated.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(manifest.data()),
                       manifest.size(), reinterpret_cast<const unsigned char*>(secret.data()));
  sodium_memzero(secret.data(), secret.size());
  if (!WriteText(Join(contentsFolder, BundleManifest::kSignatureName),
                 Hex(signature, sizeof signature) + "\n", "wb")) {
    *error = std::string("could not write Contents/") + BundleManifest::kSignatureName + Cause();
    return false;
  }
  return true;
}

// Tests the head, digits and length only; no signature is tried with the key.
bool IsSigningKey(const HostPath& keyFile) {
  std::string secret;
  bool read = ReadKey(keyFile, kSecretHead, crypto_sign_SECRETKEYBYTES, &secret);
  sodium_memzero(secret.data(), secret.size());
  return read;
}

bool MakeSigningKey(const HostPath& keyFile, std::string* error) {
  if (sodium_init() < 0) {
    *error = "the signing library could not start";
    return false;
  }
  HostPath publicFile(keyFile.Bytes() + ".pub");
  // Either file existing stops the work before a key is made, so a pair is never half replaced.
  if (PathExists(keyFile) || PathExists(publicFile)) {
    *error = (PathExists(keyFile) ? keyFile : publicFile).Bytes() +
             " exists; a key is never written over";
    return false;
  }
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);
  // Made empty and closed to everyone else before the secret goes in.
  ClearLastFileError();
  // "wx" creates the file or fails, and the later "wb" empties that same file without changing its
  // mode. The secret is written only if both steps here succeeded.
  bool made = WriteText(keyFile, "", "wx") && SetHostMode(keyFile, 0600);
  std::string secretText = kSecretHead + Hex(secretKey, sizeof secretKey) + "\n";
  sodium_memzero(secretKey, sizeof secretKey);
  made = made && WriteText(keyFile, secretText, "wb");
  sodium_memzero(secretText.data(), secretText.size());
  if (!made) {
    DeleteFile(keyFile, false);
    // A missing folder is the one cause the file layer does not record.
    std::string cause = PathExists(keyFile.Parent()) ? Cause() : ": its folder does not exist";
    *error = keyFile.Bytes() + ": could not be written" + cause;
    return false;
  }
  if (!WriteText(publicFile, kPublicHead + Hex(publicKey, sizeof publicKey) + "\n", "wx")) {
    // A secret key without its public half is of no use to verifiers, and leaving it would make
    // the next try stop at the check for existing files.
    DeleteFile(keyFile, false);
    *error = publicFile.Bytes() + ": could not be written" + Cause();
    return false;
  }
  return true;
}

// sealed tells only that a manifest exists, not that it matched; the outcome is in problems. A
// missing manifest is itself a problem only when a public key was given.
void CheckSeal(const HostPath& contentsFolder, const HostPath& publicKeyFile, bool* sealed,
               bool* signatureUnchecked, std::vector<std::string>* problems) {
  HostPath manifestPath = Join(contentsFolder, BundleManifest::kFileName);
  HostPath signaturePath = Join(contentsFolder, BundleManifest::kSignatureName);
  *sealed = PathExists(manifestPath);
  *signatureUnchecked = false;
  if (!*sealed) {
    if (!publicKeyFile.empty())
      problems->push_back("Contents/Manifest.sha256 is missing: nothing is signed");
    return;
  }
  // Every entry as it is itself: a link where the manifest names a file would be
  // checked through to whatever it leads to, and the Installer would use that.
  std::vector<std::string> files;
  std::vector<std::string> others;
  if (!ListTreeFiles(contentsFolder, &files, &others)) {
    problems->push_back("the bundle's files cannot all be listed");
  }
  // Holds every path met on disk, regular or not, so that a link standing where the manifest names
  // a file is reported once as such and not also as missing.
  std::map<std::string, bool> present;
  bool manifestUsable = true;
  for (const std::string& relative : others) {
    present[relative] = true;
    std::string shown = "Contents/" + relative;
    if (IsManifestFile(relative)) {
      problems->push_back(shown + " is not a regular file (a link, a pipe or a device)");
      manifestUsable = false;
    }
  }
  std::string text;
  std::string why;
  BundleManifest manifest;
  // Reading on would take the manifest or signature through a link, or from a pipe or device. The
  // other odd entries wait for the loop after the reading, since their wording depends on whether
  // the manifest names them.
  if (!manifestUsable) return;
  if (!manifest.Read(manifestPath, &text, &why)) {
    problems->push_back("Contents/Manifest.sha256 " + why);
    return;
  }
  for (const std::string& relative : others) {
    if (IsManifestFile(relative)) continue;
    problems->push_back("Contents/" + relative +
                        (manifest.Find(relative)
                             ? " is not a regular file (a link, a pipe or a device) where the "
                               "manifest names a file"
                             : " is not in the manifest (added after the build), and not a "
                               "regular file"));
  }
  for (const std::string& relative : files) {
    if (IsManifestFile(relative)) continue;
    present[relative] = true;
    std::string shown = "Contents/" + relative;
    const std::optional<std::string> listed = manifest.Find(relative);
    std::string hash;
    if (!listed) {
      problems->push_back(shown + " is not in the manifest (added after the build)");
    } else if (!HashFile(Join(contentsFolder, relative), &hash)) {
      problems->push_back(shown + " cannot be read");
    } else if (hash != *listed) {
      problems->push_back(shown + " differs from the manifest (changed or damaged)");
    }
  }
  // The loop over files finds what was added or changed; only this reverse pass finds what was
  // removed.
  for (const auto& [relative, hash] : manifest.Entries()) {
    if (!present.count(relative)) {
      problems->push_back("Contents/" + relative + " is missing (listed in the manifest)");
    }
  }
  if (publicKeyFile.empty()) {
    *signatureUnchecked = PathExists(signaturePath);
    return;
  }
  std::string publicKey;
  if (sodium_init() < 0 ||
      !ReadKey(publicKeyFile, kPublicHead, crypto_sign_PUBLICKEYBYTES, &publicKey)) {
    problems->push_back("--key " + publicKeyFile.Bytes() +
                        ": not a public key made by mkinstaller --new-key");
    return;
  }
  std::string signatureText;
  std::string signature(crypto_sign_BYTES, '\0');
  size_t length = 0;
  if (!ReadWholeFile(signaturePath, &signatureText, 1024)) {
    problems->push_back("Contents/Manifest.sig is missing: the bundle is not signed");
    return;
  }
  while (!signatureText.empty() && signatureText.back() == '\n') signatureText.pop_back();
  // As with keys, a decoding that is too short counts as failed. The test below then stops before
  // verification, which always reads a full 64 bytes.
  bool decoded =
      sodium_hex2bin(reinterpret_cast<unsigned char*>(signature.data()), signature.size(),
                     signatureText.data(), signatureText.size(), nullptr, &length, nullptr) == 0 &&
      length == signature.size();
  if (!decoded ||
      crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                  reinterpret_cast<const unsigned char*>(publicKey.data())) != 0) {
    problems->push_back(
        "Contents/Manifest.sig does not match the manifest and that key: the "
        "manifest was changed, or signed with another key");
  }
}

// The signature is the raw 64 bytes, not the hexadecimal text kept in Contents/Manifest.sig, and
// is left untouched on failure.
bool SignText(const HostPath& keyFile, const std::string& text, std::string* signature,
              std::string* error) {
  std::string secret;
  if (sodium_init() < 0 || !ReadKey(keyFile, kSecretHead, crypto_sign_SECRETKEYBYTES, &secret)) {
    *error = "--sign " + keyFile.Bytes() + ": not a secret key made by mkinstaller --new-key";
    return false;
  }
  signature->assign(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature->data()), nullptr,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()));
  sodium_memzero(secret.data(), secret.size());
  return true;
}

bool VerifyText(const HostPath& publicKeyFile, const std::string& text,
                const std::string& signature, std::string* problem) {
  std::string publicKey;
  if (sodium_init() < 0 ||
      !ReadKey(publicKeyFile, kPublicHead, crypto_sign_PUBLICKEYBYTES, &publicKey)) {
    *problem =
        "--key " + publicKeyFile.Bytes() + ": not a public key made by mkinstaller --new-key";
    return false;
  }
  // The size is tested first because the verifier takes no length for the signature and would read
  // past the end of a shorter string.
  if (signature.size() != crypto_sign_BYTES ||
      crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                  reinterpret_cast<const unsigned char*>(publicKey.data())) != 0) {
    *problem =
        "the signature does not match the file and that key: the file was changed, or "
        "signed with another key";
    return false;
  }
  return true;
}
