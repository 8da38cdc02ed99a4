/*
 * Reads a finished bundle, either to list what it installs (ListBundle) or to gather what is wrong
 * with it (VerifyBundle). Both load installer.dat through LoadDescription, walk the tree of each
 * item recursively, and reach the payloads through BundlePayloads, which hides whether they are
 * separate files or entries of one archive. Listing asks only for payload sizes, while verifying
 * inflates the payloads. Faults found by verifying are collected in the report and do not end the
 * walk; a false return means that the bundle could not be inspected at all.
 */
#include "builder/BundleInspector.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "builder/BundleSeal.h"
#include "builder/CarriedRuntime.h"
#include "builder/HostText.h"
#include "builder/InfoPlist.h"
#include "builder/Keywords.h"
#include "files/FolderListing.h"
#include "files/WholeFile.h"
#include "install/BundleManifest.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallLink.h"
#include "install/PayloadArchive.h"
#include "install/ZStream.h"
#include "package/BundleLayout.h"
#include "package/DesktopParts.h"
#include "package/InstallerPackage.h"
#include "package/PageSteps.h"
#include "platform/bundle/InfoPlist.h"
#include "platform/bundle/StringsTable.h"

namespace {

// Where an item installs, as the installer lays its folders out on any machine (the
// user's home as ~).
std::string DestinationText(const InstallItem& item) {
  // The location is tested first because the domain picks a folder only for applications and
  // screen savers.
  if (item.location != InstallItem::kApplication && item.location != InstallItem::kScreenSaver) {
    return "the paths its contents name";
  }
  std::string root;
  switch (item.domain) {
    case InstallItem::kSystem:
      root = "/System";
      break;
    case InstallItem::kAllUsers:
      // Applications for all users go straight into /opt. A screen saver for all users leaves root
      // empty and so gives "/Library/Screen Savers", while one for the current user gives
      // "~/Library/Screen Savers".
      if (item.location == InstallItem::kApplication) return "/opt";
      break;
    case InstallItem::kNetwork:
      root = "/Network";
      break;
    case InstallItem::kClassic:
      return "nowhere (the classic domain has no folders)";
    default:
      root = "~";
      break;
  }
  return root +
         (item.location == InstallItem::kApplication ? "/Applications" : "/Library/Screen Savers");
}

// Lets unique_ptr close a stdio file on every way out. unique_ptr does not call its deleter for
// null, so the result of a failed open can be held and tested.
struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

HostPath Join(const HostPath& folder, const char* name) { return folder.JoinMacRoman(name); }

// The bundle's installer.dat, loaded as the Installer loads its own: checked against
// the bundle's manifest when it has one, and parsed from the bytes checked.
InstallerPackage::LoadOutcome LoadDescription(const HostPath& contents, InstallerPackage* package,
                                              std::string* why) {
  HostPath manifestPath = Join(contents, BundleManifest::kFileName);
  // The mere presence of a manifest makes the bundle count as sealed here; its signature is not
  // looked at in this function.
  const bool sealed = PathExists(manifestPath);
  std::string expected;
  BundleManifest manifest;
  std::string ignored;
  // When the manifest cannot be read or does not list the description, expected stays empty. The
  // reason is dropped; VerifyBundle has CheckSeal report on the seal.
  if (sealed && manifest.Read(manifestPath, nullptr, &ignored)) {
    expected = manifest.Find(std::string("Resources/") + kDescriptionFile).value_or("");
  }
  // A null pointer means that there is no manifest to check against. A sealed bundle passes a
  // pointer even when no hash was found, so it is not taken for an unsealed one.
  return package->LoadDescription(Join(Join(contents, "Resources"), kDescriptionFile),
                                  sealed ? &expected : nullptr, why);
}

// Shows a type or creator code as quoted text, its highest byte first: 0x54455854 becomes 'TEXT'.
// Zero is shown as "none".
std::string FourCharText(OSType code) {
  if (code == 0) return "none";
  char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                   static_cast<char>(code >> 8), static_cast<char>(code)};
  for (char byte : bytes) {
    auto value = static_cast<unsigned char>(byte);
    // One control byte turns the whole code into hexadecimal, so 0x54450054 is shown as 0x54450054
    // and no raw control character reaches the listing.
    if (value < 0x20 || value == 0x7F) {
      char hex[16];
      snprintf(hex, sizeof hex, "0x%08X", code);
      return hex;
    }
  }
  return "'" + ToUtf8(std::string(bytes, 4)) + "'";
}

// The mask keeps four digits even when a negative 16-bit value was widened on its way here:
// 0xFFFFFFFF prints as 0xFFFF. The text therefore fits the buffer, with six characters and the
// closing NUL.
std::string Hex16(unsigned value) {
  char hex[8];
  snprintf(hex, sizeof hex, "0x%04X", value & 0xFFFF);
  return hex;
}

// The payload named name in the bundle's Resources, as the installer's resource
// lookup would find it: in Resources itself, else in a language folder.
HostPath FindPayload(const HostPath& resources, const PathString& name) {
  // The name comes from the description and must be a single component. A slash, "." or ".." could
  // lead out of Resources, and an empty name would stand for the folder itself; all of them count
  // as not found.
  if (name.empty() || name.find('/') != PathString::npos || name == "." || name == "..") {
    return HostPath();
  }
  HostPath direct = Join(resources, name.c_str());
  if (PathExists(direct)) return direct;
  std::vector<FolderEntry> entries;
  ListFolder(resources, &entries);
  // The first language folder that holds the name wins, in the order ListFolder gives them. An
  // empty path means that none does.
  for (const FolderEntry& entry : entries) {
    if (!entry.isFolder || entry.path.Extension() != "lproj") continue;
    HostPath candidate = Join(entry.path, name.c_str());
    if (PathExists(candidate)) return candidate;
  }
  return HostPath();
}

// How reading a payload ended. DecodePayload gives the first four; BundlePayloads::Decode adds
// kMissing, and kHashDiffers for archived payloads only.
enum class Decoded { kWhole, kDamaged, kTrailing, kUnreadable, kMissing, kHashDiffers };

// Decodes a payload in bounded memory, counting what it decodes to; read gives up to
// size more bytes of it (0 at its end, below 0 on failure).
Decoded DecodePayload(const std::function<long(unsigned char* data, size_t size)>& read,
                      unsigned long long* packed, unsigned long long* decoded) {
  ZStream state(ZStream::Direction::kInflate);
  if (!state.ok()) return Decoded::kUnreadable;
  z_stream& stream = state.stream();
  std::vector<unsigned char> input(256 * 1024);
  std::vector<unsigned char> output(1024 * 1024);
  int status = Z_OK;
  // Damage is the presumption: input that ends before the stream does, an empty payload and an
  // inflate error all leave the loop with this value. Only a failed read or a complete stream
  // changes it.
  Decoded result = Decoded::kDamaged;
  *packed = 0;
  *decoded = 0;
  while (status != Z_STREAM_END) {
    // Input is fetched only once the last block is used up, since one block may inflate to many
    // output buffers. The output buffer is reused each round because only its length matters.
    if (stream.avail_in == 0) {
      long got = read(input.data(), input.size());
      if (got < 0) result = Decoded::kUnreadable;
      if (got <= 0) break;
      *packed += static_cast<unsigned long long>(got);
      stream.next_in = input.data();
      stream.avail_in = static_cast<uInt>(got);
    }
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    status = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR is not fatal in zlib: it says that this call could make no progress, and the
    // next round brings a fresh output buffer and, where needed, more input. Any other status ends
    // the loop before its output is counted.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    *decoded += output.size() - stream.avail_out;
  }
  if (status == Z_STREAM_END) {
    bool trailing = stream.avail_in > 0;
    unsigned char byte;
    // The stream may end exactly where the input block does, so one more byte is asked for. In a
    // file of 262145 bytes whose stream ends at byte 262144, avail_in is 0 and only this read
    // finds the extra byte.
    if (!trailing) trailing = read(&byte, 1) != 0;
    result = trailing ? Decoded::kTrailing : Decoded::kWhole;
  }
  return result;
}

// The payloads of a bundle as the Installer finds them: a file each in Resources (or a
// language folder), or the entries of its archive, as its description says.
class BundlePayloads {
 public:
  // problems, when given, gets what is wrong with the archive itself.
  BundlePayloads(const HostPath& resources, const InstallerPackage& package, bool sealed,
                 std::vector<std::string>* problems)
      : resources_(resources), archived_(package.archivedPayloads) {
    // Payloads in files of their own need no preparation; they are looked up by name on each call.
    if (!archived_) return;
    archive_ = std::make_unique<PayloadArchive>();
    std::string why;
    std::string problem;
    if (!archive_->Open(Join(resources, PayloadArchive::kFileName), &why)) {
      problem = why;
      // Without the archive every lookup in it fails, so each payload is then told as missing
      // besides the problem noted here.
      archive_.reset();
    } else if (sealed && archive_->IndexHash() != package.payloadIndexHash) {
      problem = "has an index that is not the one installer.dat names";
    }
    if (!problem.empty() && problems != nullptr) {
      problems->push_back(std::string("Contents/Resources/") + PayloadArchive::kFileName + " " +
                          problem);
    }
  }

  // The payload's size in bytes; -1 when it is missing.
  long long Size(const PathString& name) const {
    if (!archived()) {
      HostPath path = FindPayload(resources_, name);
      return path.empty() ? -1 : FileSizeOf(path);
    }
    PayloadArchive::Entry entry;
    if (!Find(name, &entry)) return -1;
    // The length of an entry is that of its packed bytes, as is the size of a payload's own file,
    // so listings of both forms show comparable figures.
    return static_cast<long long>(entry.length);
  }

  // Decodes the payload called name and sets packed and decoded to its byte counts before and
  // after inflating. When the payload is missing or its file cannot be opened, neither is written,
  // so callers set them beforehand.
  Decoded Decode(const PathString& name, unsigned long long* packed,
                 unsigned long long* decoded) const {
    if (!archived()) {
      HostPath found = FindPayload(resources_, name);
      // A folder that bears the payload's name counts as missing, whereas a file that is there but
      // does not open counts as unreadable.
      if (found.empty() || IsFolderPath(found)) return Decoded::kMissing;
      File file(OpenStdFile(found, "rb"));
      if (!file) return Decoded::kUnreadable;
      return DecodePayload(
          [&file](unsigned char* data, size_t size) -> long {
            size_t got = fread(data, 1, size, file.get());
            // A short count from fread can mean the end or a failure, and ferror tells them apart:
            // 0 bytes without an error is the end of the input for DecodePayload.
            return ferror(file.get()) ? -1 : static_cast<long>(got);
          },
          packed, decoded);
    }
    PayloadArchive::Entry entry;
    if (!Find(name, &entry)) return Decoded::kMissing;
    Sha256 hash;
    uint64_t position = 0;
    Decoded result = DecodePayload(
        [&](unsigned char* data, size_t size) -> long {
          // Never asks for more than the entry has left, so decoding cannot run on into the next
          // entry. An entry of 300000 bytes is read as 262144, then 37856, and from then on 0
          // without touching the archive.
          const long want = static_cast<long>(std::min<uint64_t>(size, entry.length - position));
          long got = want == 0 ? 0 : archive_->ReadAt(entry.offset + position, data, want);
          // The index promises these bytes, so anything short of them is a failure and not an
          // early end.
          if (got != want) return -1;
          hash.Update(data, static_cast<size_t>(got));
          position += static_cast<uint64_t>(got);
          return got;
        },
        packed, decoded);
    // The hash is of the packed bytes and covers the entire entry only when the decoder has read
    // up to its end, which kWhole guarantees. After any other result it would cover a part at
    // best, and the result already names a fault.
    if (result == Decoded::kWhole && hash.FinishHex() != EntryHashHex(entry)) {
      return Decoded::kHashDiffers;
    }
    return result;
  }

 private:
  // Goes by what the description says and not by whether archive_ is open: an archive that failed
  // to open must not turn into a search for separate files.
  bool archived() const { return archived_; }
  bool Find(const PathString& name, PayloadArchive::Entry* entry) const {
    return archive_ && archive_->GetEntry(PayloadArchive::EntryNumber(name), entry);
  }

  HostPath resources_;
  bool archived_;
  std::unique_ptr<PayloadArchive> archive_;  // null: an archive that cannot be read
};

// A name from the description as a listing shows it: on its own line, never steering
// the terminal.
std::string ListedName(std::string_view macRoman) { return OneLine(ToUtf8(macRoman)); }

// " mode 0755" for a node that keeps its permission bits.
std::string ModeText(const InstallItem& node) {
  if (!node.mode) return std::string();
  char text[16];
  snprintf(text, sizeof text, " mode %04o", *node.mode);
  return text;
}

// The text of a listing, handed on a block of whole lines at a time: the listing of a
// package of many files is never held whole.
class Listing {
 public:
  // Only a reference to the sink is kept, so the sink must live as long as the listing.
  explicit Listing(const ListingSink& sink) : sink_(sink) {}
  std::string& Text() { return text_; }
  // After whole lines: hands on what waits once it fills a block, or with all, whatever
  // there is.
  void Lines(bool all = false) {
    // Text waits until at least 64 KB have gathered, so blocks vary in size. Since this may hand
    // on all there is, it must be called only where the text ends with a complete line.
    if (text_.empty() || (!all && text_.size() < 64 * 1024)) return;
    sink_(text_);
    text_.clear();
  }

 private:
  const ListingSink& sink_;
  std::string text_;
};

// Lists what is below node, not node itself, which ListBundle has already introduced. Each level
// of depth indents by two spaces, so items' direct children, at depth 1, get two and the contents
// of their folders four.
void ListNode(const InstallItem& node, const BundlePayloads& payloads, int depth,
              Listing& listing) {
  std::string* out = &listing.Text();
  for (const auto& child : node.Children()) {
    // The previous child's lines are complete at this point. Lines clears the string without
    // replacing it, so out stays valid, also across the recursive calls that write to the same
    // text.
    listing.Lines();
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    if (child->kind == InstallItem::kFolder) {
      const auto& folder = static_cast<const InstallFolder&>(*child);
      *out += indent + ListedName(folder.name) + "/  fdflags " + Hex16(folder.fdflags) +
              ModeText(folder) + "\n";
      ListNode(folder, payloads, depth + 1, listing);
      continue;
    }
    if (child->kind == InstallItem::kLink) {
      const auto& link = static_cast<const InstallLink&>(*child);
      *out += indent + ListedName(link.name) + " -> " + ListedName(link.target) + "\n";
      continue;
    }
    if (child->kind != InstallItem::kFile) continue;
    const auto& file = static_cast<const InstallFile&>(*child);
    *out += indent + ListedName(file.Name()) + "  type " + FourCharText(file.file_type) +
            " creator " + FourCharText(file.creator_type) + " fdflags " + Hex16(file.fdflags) +
            ModeText(file) + "\n";
    // Adds one line for a fork the file has, and nothing for one it lacks. A negative size from
    // BundlePayloads becomes "(missing)", so a listing goes on past an absent payload.
    auto fork = [&](const char* label, bool present, std::string_view name) {
      if (!present) return;
      const PathString payload(name);
      long long size = payloads.Size(payload);
      *out += indent + "    " + label + ": " + ListedName(payload) +
              (size < 0 ? " (missing)" : " (" + std::to_string(size) + " bytes)") + "\n";
    };
    fork("data fork", file.hasData, file.DataName());
    fork("resource fork", file.hasResource, file.ResourceName());
  }
}

// Checks what is below node and adds to the report. where is the path so far, empty or ending in a
// slash: a file "a" in a folder "Tool" of an item is told as "Tool/a". Links have no payload and
// are passed over.
void VerifyNode(const InstallItem& node, const BundlePayloads& payloads, const std::string& where,
                VerifyReport* report) {
  for (const auto& child : node.Children()) {
    if (child->kind == InstallItem::kFolder) {
      const auto& folder = static_cast<const InstallFolder&>(*child);
      std::string path = where + ToUtf8(folder.name) + "/";
      // The nameless folder is still entered, so faults inside it are told as well.
      if (folder.name.empty()) report->problems.push_back(path + ": a folder without a name");
      VerifyNode(folder, payloads, path, report);
      continue;
    }
    if (child->kind != InstallItem::kFile) continue;
    const auto& file = static_cast<const InstallFile&>(*child);
    std::string path = where + ToUtf8(file.Name());
    if (file.Name().empty()) report->problems.push_back(path + ": a file without a name");
    auto fork = [&](const char* label, bool present, std::string_view name) {
      if (!present) return;
      const PathString payload(name);
      std::string what = path + ": " + label + " payload " + ToUtf8(payload);
      unsigned long long packed = 0;
      unsigned long long decoded = 0;
      switch (payloads.Decode(payload, &packed, &decoded)) {
        // Only payloads that decode whole add to the counts and byte totals; each other outcome
        // adds one problem instead.
        case Decoded::kWhole:
          ++report->payloads;
          report->packedBytes += packed;
          report->decodedBytes += decoded;
          break;
        case Decoded::kDamaged:
          report->problems.push_back(what + " does not decode (damaged or cut short)");
          break;
        case Decoded::kTrailing:
          report->problems.push_back(what + " has bytes after its end");
          break;
        case Decoded::kUnreadable:
          report->problems.push_back(what + " cannot be read");
          break;
        case Decoded::kMissing:
          report->problems.push_back(what + " is missing");
          break;
        case Decoded::kHashDiffers:
          report->problems.push_back(what + " is not what the archive's index lists");
          break;
      }
    };
    fork("data fork", file.hasData, file.DataName());
    fork("resource fork", file.hasResource, file.ResourceName());
  }
}

// Every language folder's Localizable.strings must parse: a damaged table counts as
// empty, and every window would show string numbers.
void CheckStringsTables(const HostPath& resources, std::vector<std::string>* problems) {
  std::vector<FolderEntry> entries;
  ListFolder(resources, &entries);
  for (const FolderEntry& entry : entries) {
    if (!entry.isFolder || entry.path.Extension() != "lproj") continue;
    HostPath table = Join(entry.path, "Localizable.strings");
    // A language folder need not have this table; only one that is there has to parse.
    if (!PathExists(table)) continue;
    std::string bytes;
    platform::bundle::StringsTable parsed;
    if (!ReadWholeFile(table, &bytes) || !parsed.Parse(bytes)) {
      problems->push_back("Contents/Resources/" + entry.hostName +
                          "/Localizable.strings cannot be read as a strings table");
    }
  }
}

}  // namespace

// Hands the listing to sink in blocks. Both failures, a path that is no folder and a description
// that does not load, come before the first block, so a false return means that sink received
// nothing.
bool ListBundle(const HostPath& bundle, const ListingSink& sink, std::string* error) {
  if (!IsFolderPath(bundle)) {
    *error = "no such bundle";
    return false;
  }
  HostPath resources = Join(Join(bundle, "Contents"), "Resources");
  InstallerPackage package;
  std::string why;
  if (LoadDescription(Join(bundle, "Contents"), &package, &why) !=
      InstallerPackage::LoadOutcome::kLoaded) {
    *error = "its Contents/Resources/installer.dat " + why;
    return false;
  }
  const PackageSettings& s = package.settings;
  // Listing passes over the archive's own faults: the index is not compared and no problem is
  // collected. An archive that cannot be opened shows only as payloads marked missing.
  const BundlePayloads payloads(resources, package, false, nullptr);
  Listing listing(sink);
  std::string& out = listing.Text();
  // The package as receipts name it.
  std::string plistText;
  std::string identifier;
  std::string version;
  platform::bundle::InfoPlist plist;
  // An Info.plist that is absent or does not parse is no error for a listing; the identifier and
  // version then show as "(none)".
  if (ReadWholeFile(Join(Join(bundle, "Contents"), "Info.plist"), &plistText) &&
      plist.Parse(plistText)) {
    plist.GetString("CFBundleIdentifier", &identifier);
    plist.GetString("CFBundleVersion", &version);
  }
  out = "bundle: identifier " + (identifier.empty() ? "(none)" : OneLine(identifier)) +
        ", version " + (version.empty() ? "(none)" : OneLine(version)) + "\n";
  out += "installer: steps " + std::to_string(s.steps) + " (" + DescribeSteps(s.steps) +
         "), silent " + std::to_string(s.silent) + ", run_end_script " +
         std::to_string(s.run_end_script) + ", min_os_version " + std::to_string(s.min_os_version) +
         "\n";
  if (package.archivedPayloads) {
    out += std::string("payloads: in one archive, Contents/Resources/") +
           PayloadArchive::kFileName + "\n";
  }
  int number = 0;
  for (const auto& item : package.Items()) {
    out += "item " + std::to_string(++number) + ": " +
           KeywordOf(LocationKeywords(), item->location) + ", " +
           KeywordOf(DomainKeywords(), item->domain) + ", replace " +
           KeywordOf(ReplaceKeywords(), item->replace) + ", into " + DestinationText(*item) + "\n";
    ListNode(*item, payloads, 1, listing);
  }
  // What it puts on the desktop besides its items.
  const DesktopParts& desktop = package.desktop;
  for (const DesktopEntryPart& entry : desktop.entries) {
    out += "desktop entry " + OneLine(entry.name) + " (item " + std::to_string(entry.item) +
           "): " + OneLine(entry.resource) + "\n";
  }
  for (const DesktopIconPart& icon : desktop.icons) {
    const std::string size = std::to_string(icon.size);
    out += "icon " + OneLine(icon.name) + ".png, " + size + "x" + size + ": " +
           OneLine(icon.resource) + "\n";
  }
  for (const DesktopCommandPart& command : desktop.commands) {
    out += "command " + ListedName(command.name) + " -> " + ListedName(command.target) + " (item " +
           std::to_string(command.item) + ")\n";
  }
  out += ListCarried(bundle);
  // Hands on the rest whatever its size. A listing below 64 KB reaches the sink only here.
  listing.Lines(/*all=*/true);
  return true;
}

// Returns false only when bundle is not a folder. In every other case it returns true, problems or
// not, so the caller has to look at the report to learn whether the bundle passed.
bool VerifyBundle(const HostPath& bundle, const HostPath& publicKeyFile, VerifyReport* report,
                  std::string* error) {
  if (!IsFolderPath(bundle)) {
    *error = "no such bundle";
    return false;
  }
  HostPath contents = Join(bundle, "Contents");
  HostPath resources = Join(contents, "Resources");
  // Comes before the description and the payloads are looked at, because it sets report->sealed,
  // which decides below how a damaged description is told and whether the archive's index is
  // compared.
  CheckSeal(contents, publicKeyFile, &report->sealed, &report->signatureUnchecked,
            &report->problems);
  CheckStringsTables(resources, &report->problems);
  VerifyRunPaths(bundle, &report->problems);

  std::string plistText;
  std::string executable;
  platform::bundle::InfoPlist plist;
  if (!ReadWholeFile(Join(contents, "Info.plist"), &plistText)) {
    report->problems.push_back("Contents/Info.plist is missing");
  } else if (!plist.Parse(plistText) || !plist.GetString("CFBundleExecutable", &executable) ||
             executable.empty()) {
    report->problems.push_back("Contents/Info.plist names no CFBundleExecutable");
  } else {
    PathString roman;
    // Paths are joined from Mac OS Roman names here, so the name is converted first. One that has
    // no such form cannot be looked up and is told as missing, as is a folder in the executable's
    // place.
    if (!ToMacRoman(executable, &roman) ||
        !PathExists(Join(Join(contents, "MacOS"), roman.c_str())) ||
        IsFolderPath(Join(Join(contents, "MacOS"), roman.c_str()))) {
      report->problems.push_back("Contents/MacOS/" + executable + " is missing");
    }
  }

  InstallerPackage package;
  std::string why;
  const InstallerPackage::LoadOutcome loaded = LoadDescription(contents, &package, &why);
  if (loaded != InstallerPackage::LoadOutcome::kLoaded) {
    // A description the manifest does not list as it is has been told by the seal's
    // check already.
    if (loaded != InstallerPackage::LoadOutcome::kDamaged || !report->sealed) {
      report->problems.push_back("Contents/Resources/installer.dat " + why);
    }
    // Without a description there are no items, settings or payloads to check, so verification
    // ends with the problems gathered so far.
    return true;
  }
  // The window module the Installer loads for an interactive run (app/main/InteractiveModule.h).
  HostPath module = Join(Join(contents, "MacOS"), kWindowModuleFile);
  // A silent package opens no windows and is not faulted for lacking the module.
  if (package.settings.silent == 0 && (!PathExists(module) || IsFolderPath(module))) {
    report->problems.push_back(
        "Contents/MacOS/InstallerUI.so is missing: the package is interactive, and its "
        "windows could not open");
  }
  VerifyCarried(bundle, package.settings.silent == 0, &report->problems);
  const BundlePayloads payloads(resources, package, report->sealed, &report->problems);
  // The paths start empty, so problems name files relative to their item and do not say which item
  // it was.
  for (const auto& item : package.Items()) VerifyNode(*item, payloads, "", report);
  if (package.settings.silent == 0) {
    struct Page {
      SInt32 bit;
      const char* text;
      const char* page;
    };
    // A page is checked only when its bit is in the steps, and only in an interactive package.
    // FindPayload also looks in the language folders, so a text that exists in just one of them is
    // enough.
    for (const Page& page :
         {Page{kStepReadMe, kReadMeFile, "read-me"}, Page{kStepLicense, kLicenseFile, "license"}}) {
      if ((package.settings.steps & page.bit) != 0 && FindPayload(resources, page.text).empty()) {
        report->problems.push_back(std::string("Contents/Resources/") + page.text +
                                   " is missing: the " + page.page +
                                   " page in steps would be blank");
      }
    }
  }
  return true;
}
