// The receipt of a package in one domain: what the package is (identifier, name,
// version, the Installer that wrote it, when) and every object its installations put
// down, as it was then. Written as lines of tab-separated fields (docs/receipts.md) into
// RECEIPTS/IDENTIFIER/receipt, where RECEIPTS is the domain's receipts folder
// (files/Folders.h); replaced whole, by a temporary name and a rename, never through a
// link.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/PathString.h"

struct ReceiptObject {
  enum class Kind { kFile, kFolder, kLink };
  Kind kind = Kind::kFile;
  uint32_t mode = 0;        // permission bits (07777)
  uint64_t size = 0;        // bytes of a file's data fork; a link's text; 0 for a folder
  std::string dataHash;     // SHA-256 of a file's data fork, hex; empty otherwise
  std::string sidecarHash;  // SHA-256 of a file's sidecar, hex; empty: it has none
  std::string target;       // a link's text, in the host's bytes
  bool replaced = false;    // an object was in its place before
  HostPath path;            // absolute, in the host's bytes

  // The object at path as it is now, never through a link: false when nothing is there
  // or it cannot be read. replaced stays false.
  static bool Observe(const HostPath& path, ReceiptObject* object);
  // Whether other is the same object as this one in kind, mode, size, hashes and link
  // text (the path and replaced are not compared).
  bool SameAs(const ReceiptObject& other) const;
};

class Receipt {
 public:
  // Values of domain.
  static constexpr const char* kUser = "user";
  static constexpr const char* kSystem = "system";

  std::string identifier;
  std::string name;
  std::string version;
  std::string installerVersion;
  std::string date;    // UTC, ISO 8601 (2026-01-31T12:00:00Z)
  std::string domain;  // kUser or kSystem
  std::vector<ReceiptObject> objects;

  // The version of this program, as receipts name it.
  static const char* InstallerVersion();
  // The current time in the form of date.
  static std::string Now();
  // Whether identifier may name a receipt's folder: letters, digits, '-', '_' and '.',
  // not starting with '.', at most 255 bytes.
  static bool ValidIdentifier(const std::string& identifier);
  // The files of this bundle the uninstall program beside each receipt is a copy of:
  // the Installer, the one library beyond the baseline it needs (docs/portability.md),
  // and the bundle's Info.plist.
  static constexpr char kUninstallerProgram[] = "Contents/MacOS/Installer";
  static constexpr char kUninstallerLibrary[] = "Contents/Frameworks/libisal.so.2";
  static constexpr char kUninstallerInfo[] = "Contents/Info.plist";
  static constexpr const char* kUninstallerParts[] = {kUninstallerProgram, kUninstallerLibrary,
                                                      kUninstallerInfo};
  // The receipts folder of the user's domain or the system's, made when create is set;
  // empty when it is not there and cannot be made.
  static HostPath Folder(bool user, bool create);
  // Where that folder is, whether it is there or not, without looking at the disk or
  // making anything (for questions asked before an installation writes); empty when
  // the domain has none.
  static HostPath FolderPath(bool user);

  // The text of the receipt.
  std::string Format() const;
  // The lines of Format before the objects, and the line of one object, appended to text.
  void AppendHeader(std::string* text) const;
  static void AppendObject(const ReceiptObject& object, std::string* text);
  // Reads a receipt's text; false when it is not one (no header, a malformed line).
  bool Parse(const std::string& text);
  // Reads one line of AppendObject (without its line feed); false when it is not one.
  static bool ParseObject(std::string_view line, ReceiptObject* object);

  // Reads RECEIPTS/IDENTIFIER/receipt from the folder given; false when there is none
  // or it is not a receipt.
  bool Read(const HostPath& receipts, const std::string& identifier);

  // The same a line at a time, for receipts too large to hold: the receipt file open
  // for reading, or null when there is none or it may not be read (as Read).
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using File = std::unique_ptr<std::FILE, CloseFile>;
  static File Open(const HostPath& receipts, const std::string& identifier);
  // Reads file from its start, a block at a time: the lines before the objects into
  // this receipt, each object handed to each with where its line starts and its length
  // in bytes (objects stays as it is). False, whatever was handed on, when it is not a
  // receipt of identifier or each returns false.
  using EachObject =
      std::function<bool(const ReceiptObject& object, uint64_t offset, size_t length)>;
  bool Scan(std::FILE* file, const std::string& identifier, const EachObject& each);
  // The object of the line that Scan found at offset.
  static bool ReadObjectAt(std::FILE* file, uint64_t offset, size_t length, ReceiptObject* object);
  // Writes it as RECEIPTS/IDENTIFIER/receipt, making the folder; false (with *problem
  // set) when it cannot. The old receipt stays whole until the new one replaces it.
  // With before, the lines it gives (each a line of AppendObject, without its line
  // feed, handed to its argument one by one) come before those of objects: it returns
  // false when it could not give them all, and nothing is written.
  using Lines = std::function<bool(const std::function<void(std::string_view line)>& put)>;
  bool Write(const HostPath& receipts, std::string* problem, const Lines& before = nullptr) const;
  // The folder of the package's receipt in receipts.
  static HostPath PackageFolder(const HostPath& receipts, const std::string& identifier);

 private:
  // Reads one line of the text after its first: a header line into this receipt, an
  // object's into *object (*isObject set); false when it is malformed.
  bool ParseLine(const std::string& line, ReceiptObject* object, bool* isObject);
};
