#include "install/InstallItem.h"

#include <cstring>

#include "files/EnteredFolder.h"
#include "files/Folders.h"
#include "files/PlacedObject.h"
#include "files/TargetChecks.h"
#include "files/TreeCommit.h"
#include "install/InstallContext.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallLink.h"
#include "install/ItemAttributes.h"
#include "install/ItemKeywords.h"
#include "install/ReceiptRecorder.h"
#include "xml/XmlChildren.h"
#include "xml/XmlNode.h"

namespace {

void ReadKeyword(const XmlNode& element, const char* name, std::span<const Keyword> table,
                 int8_t& field) {
  std::string text;
  int value = 0;
  if (ReadTextAttribute(element, name, text) && FindKeyword(table, text, &value)) {
    field = static_cast<int8_t>(value);
  }
}

int parseDepth = 0;

SInt16 DomainConstant(int domain) {
  switch (domain) {
    case InstallItem::kSystem:
      return kSystemDomain;
    case InstallItem::kAllUsers:
      return kLocalDomain;
    case InstallItem::kNetwork:
      return kNetworkDomain;
    case InstallItem::kClassic:
      return kClassicDomain;
    default:
      return kUserDomain;
  }
}

// The special folder an item of an application or screen-saver location goes into (the
// screen savers' inside it).
OSType FolderTypeOf(int location) {
  return location == InstallItem::kApplication ? kApplicationsFolderType : kDomainLibraryFolderType;
}

}  // namespace

InstallItem::InstallItem() = default;

InstallItem::~InstallItem() { DeleteChildren(); }

void InstallItem::DeleteChildren() { children.clear(); }

bool InstallItem::Install(const HostPath& destination, int policy) {
  InstallContext context;
  return Install(context, destination, policy);
}

bool InstallItem::Install(InstallContext& context, const HostPath& destination, int /*policy*/) {
  HostPath target = destination;
  const char* failure = nullptr;
  if (location == kApplication || location == kScreenSaver) {
    OSType type = FolderTypeOf(location);
    FSRef ref;
    HostPath folder;
    // The current user's Applications folder is missing from most Linux homes, and
    // /opt from some systems: each is made when an item needs it, as a Library is. The
    // system's and the network's are theirs.
    bool create = location == kApplication && (domain == kCurrentUser || domain == kAllUsers);
    if (FSFindFolder(DomainConstant(domain), type, create, &ref) == noErr) {
      folder = ref.hostPath;
    }
    if (folder.empty()) {
      failure = location == kApplication ? "its Applications folder was not found"
                                         : "its Library folder was not found";
    } else if (location == kApplication) {
      target = folder;
    } else {
      target = folder.JoinMacRoman("Screen Savers");
      if (!PathExists(target) && !CreateFolder(target)) {
        failure = "its Screen Savers folder could not be made";
      }
    }
  }
  if (failure != nullptr) {
    // Nothing of the item is tried, and each of its nodes still counts.
    FailChildren(context, target, failure);
    context.FinishItem(NodeOutcome::kFailed, KeywordWord(LocationKeywords(), location), target,
                       failure);
    return false;
  }
  if (target.empty()) {
    // The folders above a path in the user's home are the user's to have: a new
    // account has no ~/.local/share yet. Elsewhere they must exist.
    for (const auto& child : children) {
      const std::string_view name = child->NodeName();
      if (name.size() > 2 && name.compare(0, 2, "~/") == 0) {
        HostPath path = TargetPath(name, target);
        if (!path.empty()) MakeFolderPath(path.Parent());
      }
    }
  }
  if (ReceiptRecorder* recorder = context.Recorder()) recorder->BeginItem(domain == kCurrentUser);
  if (!target.empty()) {
    EnteredFolder entered;
    entered.EnterDestination(target);
    InstallChildren(context, target, replace);
  } else {
    // Each node of a custom item names its own folder, which is entered as a
    // destination is.
    for (const auto& child : children) {
      EnteredFolder entered;
      HostPath place = TargetPath(child->NodeName(), target);
      if (!place.empty()) entered.EnterDestination(place.Parent());
      if (!child->Install(context, target, replace)) break;
    }
  }
  // A custom item has no folder of its own: it is told in its first node's.
  HostPath shown = target;
  if (shown.empty() && !children.empty()) {
    HostPath first = TargetPath(children[0]->NodeName(), target);
    if (!first.empty()) shown = first.Parent();
  }
  // The item is said to be installed once what it wrote is on the disk: a power cut
  // after that keeps it. A write error that the disk reports only now fails the item.
  if (!FlushWrittenFiles()) {
    context.FinishItem(NodeOutcome::kFailed, KeywordWord(LocationKeywords(), location), shown,
                       kNotFlushed);
    return false;
  }
  context.FinishItem(NodeOutcome::kInstalled, KeywordWord(LocationKeywords(), location), shown,
                     nullptr);
  return true;
}

bool InstallItem::PlannedFolder(HostPath* folder) const {
  *folder = HostPath();
  if (location != kApplication && location != kScreenSaver) return true;
  if (FSFolderPath(DomainConstant(domain), FolderTypeOf(location), folder) != noErr) return false;
  if (location == kScreenSaver) *folder = folder->JoinMacRoman("Screen Savers");
  return true;
}

void InstallItem::Parse(XmlNode& node) {
  ReadAttributes(node);
  ParseChildren(node);
}

void InstallItem::ReadAttributes(const XmlNode& node) {
  ReadKeyword(node, "location", LocationKeywords(), location);
  ReadKeyword(node, "domain", DomainKeywords(), domain);
  ReadKeyword(node, "replace", ReplaceKeywords(), replace);
}

const char kInterruptedReason[] = "the installation was interrupted";

const char* InstallItem::RefusalOf(std::string_view name, const HostPath& destination) {
  if (name.empty() || name == "." || name == "..") return "the name is not usable";
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos && !destination.empty()) {
    return "a name holding '/' is only taken as a path directly in a custom item";
  }
  std::string_view last = name;
  if (slash != std::string_view::npos) last.remove_prefix(slash + 1);
  return RefusalOfLastName(last);
}

const char* InstallItem::RefusalOfLastName(std::string_view name) {
  if (name.size() > 2 && name.substr(0, 2) == "._") {
    return "names beginning with \"._\" belong to sidecars";
  }
  if (IsTemporaryName(name)) return "the name is reserved for the installer's temporary objects";
  return nullptr;
}

std::string_view InstallItem::NodeName() const { return std::string_view(); }

void InstallItem::FailAll(InstallContext& context, const HostPath& destination,
                          const char* reason) const {
  HostPath inside;
  if (kind == kFolder) inside = TargetPath(NodeName(), destination);
  FailChildren(context, inside, reason);
  context.FinishNode(NodeOutcome::kFailed, NodeName(), destination, reason);
}

void InstallItem::FailChildren(InstallContext& context, const HostPath& inside,
                               const char* reason) const {
  // What a file holds is never installed, so only the nodes reached through folders
  // count. Each node is told in its own folder, down to the length a path can have at
  // all; deeper nodes are told in the last folder that could be named, so that a deep
  // tree cannot make the report grow with its square.
  constexpr size_t kLongestNamedFolder = 4096;
  if (kind == kFile) return;
  for (const auto& child : children) {
    if (child->kind != kFile) {
      const std::string_view name = child->NodeName();
      bool plain = !name.empty() && name != "." && name != ".." &&
                   name.find('/') == PathString::npos && !inside.empty();
      HostPath own =
          plain && inside.Bytes().size() < kLongestNamedFolder ? inside.JoinMacRoman(name) : inside;
      child->FailChildren(context, own, reason);
    }
    context.FinishNode(NodeOutcome::kFailed, child->NodeName(), inside, reason);
  }
}

const char* DescribeFailure(OSErr status) {
  switch (status) {
    case fLckdErr:
      return "it, or the folder it goes into, is locked";
    case dupFNErr:
      return "the name is taken";
    case permErr:
      return "permission denied";
    case afpAccessDenied:
      return "the folder it goes into, or one above it, is another user's: root does not write "
             "there";
    case dskFulErr:
      return "the disk is full";
    case bdNamErr:
      return "the name is too long to keep its sidecar beside it";
    case fnfErr:
    case dirNFErr:
      return "the folder it goes into is missing";
    case paramErr:
      return "a folder is in its place";
    case fBsyErr:
      return "the object in its place is busy";
    default:
      return "the file system reported an error";
  }
}

HostPath InstallItem::TargetPath(std::string_view name, const HostPath& destination) {
  if (!destination.empty()) return destination.JoinMacRoman(name);
  if (name.size() > 2 && name.compare(0, 2, "~/") == 0) {
    // A path in the home of the user who installs, found now rather than when the
    // package was made.
    FSRef home;
    if (FSFindFolder(kUserDomain, kCurrentUserFolderType, kDontCreateFolder, &home) != noErr) {
      return HostPath();
    }
    return home.hostPath.JoinMacRoman(name.substr(2));
  }
  HostPath target;
  PathToHostPath(PathString(name), &target);
  return target;
}

std::unique_ptr<InstallItem> InstallItem::MakeChild(const char* elementName) {
  if (std::strcmp(elementName, "install_file") == 0) return std::make_unique<InstallFile>();
  if (std::strcmp(elementName, "install_folder") == 0) return std::make_unique<InstallFolder>();
  if (std::strcmp(elementName, "install_link") == 0) return std::make_unique<InstallLink>();
  return nullptr;
}

void InstallItem::ParseChildren(XmlNode& node) {
  if (parseDepth >= kMaxTreeDepth) return;
  struct DepthGuard {
    DepthGuard() { ++parseDepth; }
    ~DepthGuard() { --parseDepth; }
  } guard;
  XmlChildren list;
  node.GetChildren(list);
  int count = list.Count();
  for (int i = 0; i < count; ++i) {
    XmlNode child;
    if (!list.GetChild(i, child) || !child.IsElement()) continue;
    CStringBuffer name;
    if (!child.GetName(name) || name.Text() == nullptr) continue;
    std::unique_ptr<InstallItem> item = MakeChild(name.Text());
    if (!item) continue;
    item->Parse(child);
    AddChild(std::move(item));
  }
}

bool InstallItem::InstallChildren(InstallContext& context, const HostPath& destination,
                                  int policy) {
  for (const auto& child : children) {
    if (!child->Install(context, destination, policy)) return false;
  }
  return true;
}

int InstallItem::CountDescendants() const {
  int count = 0;
  for (const auto& child : children) count += 1 + child->CountDescendants();
  return count;
}

InstallItem* InstallItem::AddChild(std::unique_ptr<InstallItem> child) {
  if (!child) return nullptr;
  children.push_back(std::move(child));
  return children.back().get();
}
