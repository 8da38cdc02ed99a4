/*
 * Turns a package's receipt into lines of text and back, and records what an object on disk looks
 * like for a later comparison. Format and Write share AppendHeader and AppendObject; Parse and
 * Scan share ParseLine, which passes object lines to ParseObject, so a change to the line form has
 * to be made on both sides. Scan reports where an object's line lies, and ReadObjectAt uses that
 * to read the one line again from the same file.
 */
#include "install/Receipt.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

#include "files/Folders.h"
#include "files/HostAttributes.h"
#include "files/NewForkFile.h"
#include "files/WholeFile.h"
#include "install/BundleManifest.h"

#ifndef INSTALLER_VERSION
#define INSTALLER_VERSION "0"
#endif

namespace {

SInt16 ReceiptDomain(bool user) { return user ? kUserDomain : kLocalDomain; }

// Written raw by AppendHeader, as Escape would change its tab, and compared whole on reading: a
// first line that differs in one byte is not a receipt.
constexpr char kHeader[] = "installer-receipt\t1";
constexpr char kFileName[] = "receipt";
// A receipt larger than this is not read: no package lists that many objects.
constexpr size_t kMostBytes = size_t{1} << 30;
constexpr size_t kWriteBlock = 64 * 1024;

// A field's text on one line: backslash, tab, line feed and the other control
// characters are written as escapes, so that every field is one column of one line.
std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      // Room for a backslash, an x, two hex digits and the closing null: a carriage return, 13,
      // becomes \x0D. Bytes from 0x80 up are not escaped, so UTF-8 text stays readable.
      char escaped[5];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Escape strictly: a backslash at the end, an unknown letter after one or a missing hex
// digit fails the field, and *text then holds only what came before.
bool Unescape(const std::string& field, std::string* text) {
  text->clear();
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c != '\\') {
      *text += c;
      continue;
    }
    if (++i >= field.size()) return false;
    switch (field[i]) {
      case '\\':
        *text += '\\';
        break;
      case 't':
        *text += '\t';
        break;
      case 'n':
        *text += '\n';
        break;
      case 'x': {
        // A field cut short gives -1 here and fails. For \x1B, high is 1 and low is 11, which
        // makes 27; i then moves to the second digit and the loop's own step goes past it.
        int high = i + 1 < field.size() ? HexValue(field[i + 1]) : -1;
        int low = i + 2 < field.size() ? HexValue(field[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        *text += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Empty fields are kept, so positions hold: two tabs in a row give an empty field between them.
// Even an empty line gives one field, so callers may read fields[0].
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

const char* KindWord(ReceiptObject::Kind kind) {
  switch (kind) {
    case ReceiptObject::Kind::kFolder:
      return "folder";
    case ReceiptObject::Kind::kLink:
      return "link";
    case ReceiptObject::Kind::kFile:
      break;
  }
  return "file";
}

// A digit outside the base fails, so 8 is refused in an octal mode. In base 8, 0755 runs 0, 7, 61,
// 493.
bool ReadNumber(const std::string& text, int base, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t result = 0;
  for (char c : text) {
    int digit = HexValue(c);
    if (digit < 0 || digit >= base) return false;
    result = result * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  *value = result;
  return true;
}

// HexValue takes both cases, so capitals are turned away here: hashes are compared as text, and
// the same digest in another case would count as a change.
bool IsHash(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (HexValue(c) < 0 || (c >= 'A' && c <= 'F')) return false;
  }
  return true;
}

}  // namespace

bool ReceiptObject::Observe(const HostPath& path, ReceiptObject* object) {
  bool isLink = false;
  bool isFolder = false;
  if (!path.IsAbsolute() || !DescribePath(path, &isLink, &isFolder)) return false;
  // Filled apart from *object, which is assigned only at the end, so a failure part-way leaves the
  // caller's object as it was.
  ReceiptObject seen;
  seen.path = path;
  int64_t modified = 0;
  if (!ReadHostAttributes(path, false, &seen.mode, &modified)) return false;
  if (isLink) {
    seen.kind = Kind::kLink;
    if (!ReadLinkHostText(path, &seen.target)) return false;
    seen.size = seen.target.size();
  } else if (isFolder) {
    seen.kind = Kind::kFolder;
  } else {
    seen.kind = Kind::kFile;
    long long size = FileSizeOf(path);
    if (size < 0 || !HashFile(path, &seen.dataHash)) return false;
    seen.size = static_cast<uint64_t>(size);
    HostPath sidecar = SidecarOf(path);
    bool sidecarLink = false;
    bool sidecarFolder = false;
    // A missing sidecar leaves its hash empty. One that cannot be read fails the whole observation
    // instead, as an empty hash would say there was none.
    if (!sidecar.empty() && DescribePath(sidecar, &sidecarLink, &sidecarFolder)) {
      // Whatever is in the sidecar's place that is not a file is no sidecar, and
      // counts as a change.
      if (sidecarLink || sidecarFolder) {
        seen.sidecarHash = std::string(64, 'x');
      } else if (!HashFile(sidecar, &seen.sidecarHash)) {
        return false;
      }
    }
  }
  *object = std::move(seen);
  return true;
}

bool ReceiptObject::SameAs(const ReceiptObject& other) const {
  return kind == other.kind && mode == other.mode && size == other.size &&
         dataHash == other.dataHash && sidecarHash == other.sidecarHash && target == other.target;
}

const char* Receipt::InstallerVersion() { return INSTALLER_VERSION; }

std::string Receipt::Now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

bool Receipt::ValidIdentifier(const std::string& identifier) {
  // The identifier becomes a folder name by a plain join in PackageFolder. With no slash and no
  // leading dot, names such as .. or a/b cannot lead out of the receipts folder.
  if (identifier.empty() || identifier.size() > 255 || identifier[0] == '.') return false;
  for (unsigned char c : identifier) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

HostPath Receipt::Folder(bool user, bool create) {
  FSRef ref;
  if (FSFindFolder(ReceiptDomain(user), kReceiptsFolderType, create, &ref) != noErr) {
    return HostPath();
  }
  return ref.hostPath;
}

HostPath Receipt::FolderPath(bool user) {
  HostPath path;
  if (FSFolderPath(ReceiptDomain(user), kReceiptsFolderType, &path) != noErr) return HostPath();
  return path;
}

HostPath Receipt::PackageFolder(const HostPath& receipts, const std::string& identifier) {
  return receipts.JoinHost(identifier);
}

void Receipt::AppendHeader(std::string* text) const {
  *text += kHeader;
  *text += '\n';
  auto line = [text](const char* key, const std::string& value) {
    *text += key;
    *text += '\t';
    *text += Escape(value);
    *text += '\n';
  };
  line("identifier", identifier);
  line("name", name);
  line("version", version);
  line("installer", installerVersion);
  line("date", date);
  line("domain", domain);
}

// A file gives seven fields, such as file, 0644, 12, its hash, - for no sidecar, new and the path;
// a link adds its text as an eighth. ParseObject reads them by position, so order and count must
// match it.
void Receipt::AppendObject(const ReceiptObject& object, std::string* text) {
  char mode[16];
  snprintf(mode, sizeof mode, "%04o", object.mode & 07777);
  *text += KindWord(object.kind);
  *text += '\t';
  *text += mode;
  *text += '\t' + std::to_string(object.size);
  *text += '\t' + (object.dataHash.empty() ? std::string("-") : object.dataHash);
  *text += '\t' + (object.sidecarHash.empty() ? std::string("-") : object.sidecarHash);
  *text += object.replaced ? "\treplaced" : "\tnew";
  *text += '\t' + Escape(object.path.Bytes());
  if (object.kind == ReceiptObject::Kind::kLink) *text += '\t' + Escape(object.target);
  *text += '\n';
}

std::string Receipt::Format() const {
  std::string text;
  AppendHeader(&text);
  for (const ReceiptObject& object : objects) AppendObject(object, &text);
  return text;
}

// Unlike Scan, this has no expected identifier to compare with and only asks for a valid one. A
// bad line ends it, with what came before left in this receipt.
bool Receipt::Parse(const std::string& text) {
  *this = Receipt();
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader) return false;
  ReceiptObject object;
  while (std::getline(lines, line)) {
    bool isObject = false;
    if (!ParseLine(line, &object, &isObject)) return false;
    if (isObject) objects.push_back(std::move(object));
  }
  return ValidIdentifier(identifier);
}

bool Receipt::ParseLine(const std::string& line, ReceiptObject* object, bool* isObject) {
  *isObject = false;
  if (line.empty()) return true;
  std::vector<std::string> fields = SplitFields(line);
  const std::string& key = fields[0];
  // An object word with just two fields is no header line: it goes on to ParseObject, which
  // refuses it for its field count. A key given twice keeps its last value.
  if (fields.size() == 2 && key != "file" && key != "folder" && key != "link") {
    std::string value;
    if (!Unescape(fields[1], &value)) return false;
    if (key == "identifier") {
      identifier = value;
    } else if (key == "name") {
      name = value;
    } else if (key == "version") {
      version = value;
    } else if (key == "installer") {
      installerVersion = value;
    } else if (key == "date") {
      date = value;
    } else if (key == "domain") {
      domain = value;
    }
    // Keys of later versions are skipped.
    return true;
  }
  if (key != "file" && key != "folder" && key != "link") return true;
  *isObject = true;
  return ParseObject(line, object);
}

bool Receipt::ParseObject(std::string_view line, ReceiptObject* result) {
  std::vector<std::string> fields = SplitFields(std::string(line));
  ReceiptObject object;
  const std::string& key = fields[0];
  if (key == "file") {
    object.kind = ReceiptObject::Kind::kFile;
  } else if (key == "folder") {
    object.kind = ReceiptObject::Kind::kFolder;
  } else if (key == "link") {
    object.kind = ReceiptObject::Kind::kLink;
  } else {
    return false;
  }
  // The count is exact, so a path with a raw tab in it fails instead of being cut short.
  const size_t wanted = object.kind == ReceiptObject::Kind::kLink ? 8 : 7;
  if (fields.size() != wanted) return false;
  uint64_t mode = 0;
  std::string path;
  if (!ReadNumber(fields[1], 8, &mode) || mode > 07777 ||
      !ReadNumber(fields[2], 10, &object.size) || !Unescape(fields[6], &path) || path.empty() ||
      path[0] != '/') {
    return false;
  }
  object.mode = static_cast<uint32_t>(mode);
  if (fields[3] != "-") {
    if (!IsHash(fields[3])) return false;
    object.dataHash = fields[3];
  }
  if (fields[4] != "-") {
    if (!IsHash(fields[4])) return false;
    object.sidecarHash = fields[4];
  }
  if (fields[5] != "new" && fields[5] != "replaced") return false;
  object.replaced = fields[5] == "replaced";
  object.path = HostPath(path);
  if (object.kind == ReceiptObject::Kind::kLink && !Unescape(fields[7], &object.target)) {
    return false;
  }
  *result = std::move(object);
  return true;
}

bool Receipt::Read(const HostPath& receipts, const std::string& id) {
  File file = Open(receipts, id);
  // Gathered apart, as Scan resets this receipt, and moved in only once the whole file is
  // accepted. A failure leaves an empty receipt, not a partial one.
  std::vector<ReceiptObject> read;
  const bool done =
      file && Scan(file.get(), id, [&read](const ReceiptObject& object, uint64_t, size_t) {
        read.push_back(object);
        return true;
      });
  if (!done) {
    *this = Receipt();
    return false;
  }
  objects = std::move(read);
  return true;
}

Receipt::File Receipt::Open(const HostPath& receipts, const std::string& id) {
  if (receipts.empty() || !ValidIdentifier(id)) return nullptr;
  HostPath folder = PackageFolder(receipts, id);
  HostPath path = folder.JoinHost(kFileName);
  // Neither the folder nor the receipt is read through a link, nor taken from another
  // user: a receipt says what may be removed, and root must not remove what a user's
  // receipt names.
  if (IsAliasPath(folder) || IsAliasPath(path) || !OwnedBySelfOrRoot(folder) ||
      !OwnedBySelfOrRoot(path)) {
    return nullptr;
  }
  return File(OpenStdFile(path, "rb"));
}

bool Receipt::Scan(std::FILE* file, const std::string& id, const EachObject& each) {
  *this = Receipt();
  // Going back to the start lets a caller scan the same open file again, as ReceiptRecorder does
  // when it commits.
  if (file == nullptr || std::fseek(file, 0, SEEK_SET) != 0) return false;
  std::vector<char> block(kWriteBlock);
  std::string line;
  uint64_t offset = 0;  // of the next byte read
  uint64_t lineStart = 0;
  bool first = true;
  ReceiptObject object;
  // Each whole line as it ends; the last one also without a line feed.
  auto take = [&]() {
    bool fine = true;
    if (first) {
      fine = line == kHeader;
      first = false;
    } else {
      bool isObject = false;
      // The length handed on leaves out the line feed, which is the form ReadObjectAt and
      // ParseObject need.
      fine = ParseLine(line, &object, &isObject) &&
             (!isObject || each(object, lineStart, line.size()));
    }
    line.clear();
    return fine;
  };
  for (;;) {
    const size_t got = std::fread(block.data(), 1, block.size(), file);
    if (got == 0) break;
    if (offset + got > kMostBytes) return false;
    for (size_t i = 0; i < got;) {
      const char* start = block.data() + i;
      const char* end = static_cast<const char*>(std::memchr(start, '\n', got - i));
      const size_t size = end != nullptr ? static_cast<size_t>(end - start) : got - i;
      // Set only while no part of a line is held, so a line cut by the end of a block keeps its
      // true start. One that starts at 65530 gives 6 bytes to the first block of 65536; the next
      // block adds the rest and lineStart stays 65530.
      if (line.empty()) lineStart = offset + i;
      line.append(start, size);
      i += size;
      if (end == nullptr) break;
      ++i;
      if (!take()) return false;
    }
    offset += got;
  }
  // fread returns 0 for an error as well as at the end, so ferror tells them apart. The test of
  // first must follow take: a file of just the header without a line feed clears it in that call,
  // while an empty file leaves it set and fails.
  if (std::ferror(file) || (!line.empty() && !take()) || first) return false;
  // The identifier inside must be the one asked for, so a receipt copied into another package's
  // folder is refused.
  return ValidIdentifier(identifier) && identifier == id;
}

bool Receipt::ReadObjectAt(std::FILE* file, uint64_t offset, size_t length, ReceiptObject* object) {
  // The bounds keep the offset within a long of 32 bits and the buffer within 1 GiB. The seek
  // moves the one position of file, so calls on the same file must not overlap;
  // ReceiptRecorder::PreviousObject holds its lock for this.
  if (file == nullptr || offset > kMostBytes || length > kMostBytes ||
      std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    return false;
  }
  std::string line(length, '\0');
  return std::fread(line.data(), 1, length, file) == length && ParseObject(line, object);
}

bool Receipt::Write(const HostPath& receipts, std::string* problem, const Lines& before) const {
  if (receipts.empty()) {
    *problem = "the receipts folder could not be made";
    return false;
  }
  if (!ValidIdentifier(identifier)) {
    *problem = "the bundle identifier \"" + Escape(identifier) + "\" cannot name a receipt";
    return false;
  }
  HostPath folder = PackageFolder(receipts, identifier);
  bool isLink = false;
  bool isFolder = false;
  // A link is refused even when it leads to a folder, as the receipt would otherwise be written
  // wherever it points.
  if (DescribePath(folder, &isLink, &isFolder)) {
    if (isLink || !isFolder) {
      *problem = "something that is not a folder is in the place of " + folder.Bytes();
      return false;
    }
  } else if (!CreateFolder(folder)) {
    *problem = "the folder " + folder.Bytes() + " could not be made";
    return false;
  }
  NewFileInfo info;
  info.type = 0;
  info.creator = 0;
  NewForkFile file;
  HostPath path = folder.JoinHost(kFileName);
  bool written = file.Create(path, &info, /*replaceExisting=*/true) && file.OpenDataFork();
  // Written a block at a time: the text of a large package is never held whole.
  std::string text;
  AppendHeader(&text);
  auto flush = [&file, &text]() {
    const bool done =
        file.Write(text.data(), static_cast<long>(text.size())) == static_cast<long>(text.size());
    text.clear();
    return done;
  };
  if (written && before) {
    bool flushed = true;
    // The function given to before returns nothing, so it cannot report a failed block. flushed
    // remembers the failure and keeps later blocks from being written after the gap.
    const bool given = before([&](std::string_view line) {
      text.append(line);
      text += '\n';
      if (flushed && text.size() >= kWriteBlock) flushed = flush();
    });
    written = given && flushed && flush();
  }
  for (size_t i = 0; written && i < objects.size(); ++i) {
    AppendObject(objects[i], &text);
    if (text.size() >= kWriteBlock) written = flush();
  }
  written = written && flush() && file.Close();
  // The new text does not have the receipt's name yet, so giving it up here leaves an earlier
  // receipt in place.
  if (!written) {
    file.Abandon();
    *problem = path.Bytes() + " could not be written";
    return false;
  }
  file.SetModeAndDate(0644, std::nullopt);
  if (!file.Finish()) {
    *problem = path.Bytes() + " could not be written";
    return false;
  }
  return true;
}
