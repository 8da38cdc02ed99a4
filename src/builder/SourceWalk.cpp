#include "builder/SourceWalk.h"

#include <algorithm>

#include "builder/BuildFiles.h"
#include "builder/HostText.h"
#include "builder/NameRules.h"
#include "files/FileError.h"
#include "files/FolderListing.h"
#include "files/ForkFile.h"
#include "files/HostAttributes.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallLink.h"
#include "pack/ItemPacking.h"
#include "platform/system/Interrupts.h"
#include "platform/text/GlobMatch.h"

namespace {

// Folders nested deeper than this are taken for a loop of links. A folder reached
// through a link counts as several levels, so that a loop is seen before the host stops
// resolving a path of that many links (40 on Linux) and the message says what it is.
constexpr int kMaxDepth = 128;
constexpr int kLinkDepth = 4;

bool IsSameOrInside(const HostPath& path, const HostPath& folder) {
  if (path == folder) return true;
  std::string prefix = folder.Bytes();
  if (prefix != "/") prefix += '/';
  const std::string& bytes = path.Bytes();
  return bytes.size() > prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

// The folders that hold folder, itself first and the root last, by volume and node as
// the system resolves them (so a path through links gives the folders it really is in).
std::vector<std::pair<uint64_t, uint64_t>> FoldersHolding(const HostPath& folder) {
  std::vector<std::pair<uint64_t, uint64_t>> chain;
  std::string path = folder.Bytes();
  std::pair<uint64_t, uint64_t> identity;
  // No real tree is this deep; the root is its own parent.
  while (chain.size() < 4096 &&
         ReadObjectIdentity(HostPath(path), &identity.first, &identity.second)) {
    if (!chain.empty() && chain.back() == identity) break;
    chain.push_back(identity);
    path += path.back() == '/' ? ".." : "/..";
  }
  return chain;
}

// A name from a listing as the user knows it, marked when it is spelled with combining
// accents: on screen the two spellings of one name look alike.
std::string Spelled(const FolderEntry& entry) {
  return entry.hostName + (ToUtf8(entry.name) == entry.hostName ? "" : " (decomposed)");
}

}  // namespace

void SourceWalk::SetOutputFolder(const HostPath& folder) {
  outputFolders_ = FoldersHolding(folder);
}

bool SourceWalk::Fail(const std::string& message) {
  // The files handed on are done with before the nodes they are read into go away.
  if (DropFiles) DropFiles();
  if (error_.empty()) error_ = message;
  return false;
}

bool SourceWalk::Stop() {
  if (DropFiles) DropFiles();
  return false;
}

bool SourceWalk::FailOutputInside(const std::string& source) {
  return Fail(request_.outputShown + ": the output is inside the source " + source +
              ", which would pack it into the next build");
}

bool SourceWalk::CheckOutside(const SourceRequest& source) {
  std::pair<uint64_t, uint64_t> identity;
  if (IsSameOrInside(request_.output, source.path) ||
      (ReadObjectIdentity(source.path, &identity.first, &identity.second) &&
       std::find(outputFolders_.begin(), outputFolders_.end(), identity) != outputFolders_.end())) {
    return FailOutputInside(source.shown);
  }
  return true;
}

bool SourceWalk::CheckName(const PathString& stored, const std::string& shown) {
  const char* refusal = PackagedNameRefusal(stored);
  return refusal == nullptr || Fail(shown + ": " + refusal);
}

bool SourceWalk::Excluded(const std::string& relative) const {
  if (relative.empty()) return false;
  std::string path = relative;
  while (!path.empty() && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const std::string& pattern : request_.excludes) {
    bool byPath = pattern.find('/') != std::string::npos;
    if (platform::text::GlobMatches(pattern, byPath ? path : name)) return true;
  }
  return false;
}

bool SourceWalk::CheckLink(const HostPath& path, const std::string& shown,
                           const std::string& relative) {
  PathString text;
  if (!ReadLinkText(path, &text)) {
    return Fail(shown + ": a link whose text cannot be written in Mac OS Roman");
  }
  if (request_.allowOutsideLinks) return true;
  // Where the link leads, reckoned from its own folder inside the tree; leaving the tree
  // (or an absolute text) would make the installed link lead to whatever the target
  // machine has there.
  std::vector<std::string> parts;
  auto walk = [&parts](const std::string& steps) {
    size_t start = 0;
    while (start <= steps.size()) {
      size_t slash = steps.find('/', start);
      std::string part =
          steps.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      start = slash == std::string::npos ? steps.size() + 1 : slash + 1;
      if (part.empty() || part == ".") continue;
      if (part != "..") {
        parts.push_back(part);
      } else if (parts.empty()) {
        return false;
      } else {
        parts.pop_back();
      }
    }
    return true;
  };
  size_t slash = relative.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  bool inside = text[0] != '/' && walk(folder) && walk(ToUtf8(text));
  if (!inside) {
    return Fail(shown + ": a link to " + ToUtf8(text) +
                ", outside the tree packed; give --allow-outside-links to keep it as it is, or "
                "--follow-links to pack what it leads to");
  }
  return true;
}

bool SourceWalk::Read(const HostPath& path, const std::string& shown, bool keepLinks,
                      std::unique_ptr<InstallItem>* node) {
  return Walk(path, shown, 0, std::string(), keepLinks, node);
}

bool SourceWalk::Walk(const HostPath& path, const std::string& shown, int depth,
                      const std::string& relative, bool keepLinks,
                      std::unique_ptr<InstallItem>* node, bool listedFile) {
  if (platform::system::InterruptSignal() != 0) return Stop();
  bool isLink = false;
  bool isFolder = false;
  bool exists = listedFile || DescribePath(path, &isLink, &isFolder);
  if (keepLinks && !relative.empty() && isLink) {
    if (!CheckLink(path, shown, relative)) return false;
    if (node == nullptr) return true;
    auto link = std::make_unique<InstallLink>();
    if (!ReadLinkFromDisk(path, link.get())) return Fail(shown + ": cannot be read");
    *node = std::move(link);
    return true;
  }
  if (!exists) return Fail(shown + ": no such file or folder");
  // A source whose own name a package cannot hold is refused for its name once it has
  // been checked (unless it is given another); it is read into no node.
  bool nameless = relative.empty() && GetLastComponent(path, false).empty();
  if (!isFolder && (node == nullptr || nameless)) {
    ForkFile fork;
    fork.SetPath(path);
    ClearLastFileError();
    if (!fork.OpenDataFork(kForkRead)) return Fail(shown + ": cannot be read" + Cause());
    fork.Close();
    return true;
  }
  if (!isFolder) {
    // Reading the file into its node opens its data fork, which is the check that it
    // can be read; its payload names follow the order of the walk.
    auto file = std::make_unique<InstallFile>();
    ClearLastFileError();
    if (!ReadFileFromDisk(path, file.get())) return Fail(shown + ": cannot be read" + Cause());
    if (TakeFile) TakeFile(file.get());
    *node = std::move(file);
    return true;
  }
  if (depth > kMaxDepth) return Fail(shown + ": folders nested too deep (a loop of links?)");
  // A folder reached again below itself through a link would be packed without end.
  std::pair<uint64_t, uint64_t> identity;
  if (ReadObjectIdentity(path, &identity.first, &identity.second)) {
    if (std::find(openFolders_.begin(), openFolders_.end(), identity) != openFolders_.end()) {
      return Fail(shown + ": a link to a folder that holds it (a loop of links)");
    }
  }
  // The walk would come to the output's folder, and pack the build's own work folder.
  if (!outputFolders_.empty() && identity == outputFolders_.front()) {
    return FailOutputInside(shown);
  }
  openFolders_.push_back(identity);
  struct Leave {
    std::vector<std::pair<uint64_t, uint64_t>>& folders;
    ~Leave() { folders.pop_back(); }
  } leave{openFolders_};
  // Listed as empty, its contents would be left out without a word.
  ClearLastFileError();
  if (!CanListFolder(path)) return Fail(shown + ": the folder cannot be read" + Cause());
  // Without their paths: a folder of 100,000 files would hold 5 MB of them while it is
  // walked.
  std::vector<FolderEntry> entries;
  ListFolderNames(path, &entries);
  std::unique_ptr<InstallFolder> folder;
  if (node != nullptr) folder = std::make_unique<InstallFolder>();
  for (const std::string& orphan : OrphanSidecarNames(path)) {
    if (Excluded(relative + orphan)) continue;
    return Fail(shown + "/" + orphan + ": a file named like the sidecar of " + orphan.substr(2) +
                ", which is not there; it would be left out (rename it, or --exclude it)");
  }
  // The listing is in order of stored name, so names that would collide are neighbours.
  const FolderEntry* previous = nullptr;
  for (const FolderEntry& entry : entries) {
    if (Excluded(relative + entry.hostName + (entry.isFolder ? "/" : ""))) continue;
    if (!CheckName(entry.name, shown + "/" + entry.hostName)) return false;
    if (previous != nullptr && previous->name == entry.name) {
      return Fail(shown + ": holds both " + Spelled(*previous) + " and " + Spelled(entry) +
                  ", which a package would store under one name");
    }
    previous = &entry;
  }
  for (const FolderEntry& entry : entries) {
    std::string inside = relative + entry.hostName + (entry.isFolder ? "/" : "");
    if (Excluded(inside)) continue;
    int levels = entry.isLink ? kLinkDepth : 1;
    bool listedFile = !entry.isLink && !entry.isFolder;
    std::unique_ptr<InstallItem> child;
    if (!Walk(path.JoinHost(entry.hostName), shown + "/" + entry.hostName, depth + levels, inside,
              keepLinks, folder ? &child : nullptr, listedFile)) {
      return false;
    }
    if (folder) folder->AddChild(std::move(child));
  }
  // The files read below a source that is refused for its name are not packed further,
  // and are done with before they go.
  if (nameless && DropFiles) DropFiles();
  if (!folder || nameless) return true;
  ClearLastFileError();
  if (!ReadFolderFromDisk(path, folder.get())) return Fail(shown + ": cannot be read" + Cause());
  *node = std::move(folder);
  return true;
}
