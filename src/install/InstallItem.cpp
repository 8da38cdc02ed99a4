#include "install/InstallItem.h"

#include <cstring>

#include "files/Folders.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallLink.h"
#include "install/InstallProgress.h"
#include "install/ItemAttributes.h"
#include "xml/XmlChildren.h"
#include "xml/XmlNode.h"
#include "xml/XmlWriter.h"

namespace {

struct Keyword {
  const char* text;
  int value;
};

constexpr Keyword kLocations[] = {
    {"custom", InstallItem::kCustom},   {"application", InstallItem::kApplication},
    {"desktop", InstallItem::kDesktop}, {"screensaver", InstallItem::kScreenSaver},
    {"startup", InstallItem::kStartup}, {"shutdown", InstallItem::kShutdown}};
constexpr Keyword kDomains[] = {{"system", InstallItem::kSystem},
                                {"all_users", InstallItem::kAllUsers},
                                {"current_user", InstallItem::kCurrentUser},
                                {"network", InstallItem::kNetwork},
                                {"classic", InstallItem::kClassic}};
constexpr Keyword kPolicies[] = {{"never", InstallItem::kNever},
                                 {"always", InstallItem::kAlways},
                                 {"if_newer", InstallItem::kIfNewer}};

template <size_t N>
void ReadKeyword(const XmlNode& element, const char* name, const Keyword (&table)[N], int& field) {
  std::string text;
  if (!ReadTextAttribute(element, name, text)) return;
  for (const Keyword& keyword : table) {
    if (text == keyword.text) {
      field = keyword.value;
      return;
    }
  }
}

template <size_t N>
const char* KeywordOf(const Keyword (&table)[N], int value) {
  for (const Keyword& keyword : table) {
    if (keyword.value == value) return keyword.text;
  }
  return "";
}

// Levels of folders below a top-level item that are read from a description.
constexpr int kMaxTreeDepth = 2048;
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

}  // namespace

InstallItem::InstallItem() = default;

InstallItem::~InstallItem() { DeleteChildren(); }

void InstallItem::DeleteChildren() { children.clear(); }

bool InstallItem::Install(const HostPath& destination, int /*policy*/) {
  HostPath target = destination;
  if (location == kApplication || location == kScreenSaver) {
    OSType type = location == kApplication ? kApplicationsFolderType : kDomainLibraryFolderType;
    FSRef ref;
    // The current user's Applications folder is missing from most Linux homes; it is
    // made when an item needs it, as a Library is. The shared ones are the system's.
    bool create = location == kApplication && domain == kCurrentUser;
    if (FSFindFolder(DomainConstant(domain), type, create, &ref) != noErr) {
      return false;
    }
    const HostPath& folder = ref.hostPath;
    if (folder.empty()) return false;
    if (location == kApplication) {
      target = folder;
    } else {
      target = folder.JoinMacRoman("Screen Savers");
      if (!PathExists(target) && !CreateFolder(target)) return false;
    }
  }
  InstallChildren(target, replace);
  ReportInstallProgress();
  return true;
}

void InstallItem::Parse(XmlNode& node) {
  ReadKeyword(node, "location", kLocations, location);
  ReadKeyword(node, "domain", kDomains, domain);
  ReadKeyword(node, "replace", kPolicies, replace);
  ParseChildren(node);
}

void InstallItem::WriteXml(XmlWriter& writer) {
  writer.WriteText("<install_item location=\"")
      .WriteText(KeywordOf(kLocations, location))
      .WriteText("\" domain=\"")
      .WriteText(KeywordOf(kDomains, domain))
      .WriteText("\" replace=\"")
      .WriteText(KeywordOf(kPolicies, replace))
      .WriteText("\">\n");
  WriteChildren(writer);
  writer.WriteText("</install_item>\n");
}

void InstallItem::WriteChildren(XmlWriter& writer) {
  for (const auto& child : children) child->WriteXml(writer);
}

bool InstallItem::IsUsableName(const PathString& name, const HostPath& destination) {
  if (name.empty() || name == "." || name == "..") return false;
  return destination.empty() || name.find('/') == PathString::npos;
}

HostPath InstallItem::TargetPath(const PathString& name, const HostPath& destination) {
  if (!destination.empty()) return destination.JoinMacRoman(name);
  HostPath target;
  PathToHostPath(name, &target);
  return target;
}

void InstallItem::ParseChildren(XmlNode& node) {
  // Deeper trees could never be installed (no path is that long), and reading them
  // would only use up the stack.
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
    std::unique_ptr<InstallItem> item;
    if (std::strcmp(name.Text(), "install_file") == 0) {
      item = std::make_unique<InstallFile>();
    } else if (std::strcmp(name.Text(), "install_folder") == 0) {
      item = std::make_unique<InstallFolder>();
    } else if (std::strcmp(name.Text(), "install_link") == 0) {
      item = std::make_unique<InstallLink>();
    } else {
      continue;
    }
    item->Parse(child);
    AddChild(std::move(item));
  }
}

bool InstallItem::InstallChildren(const HostPath& destination, int policy) {
  for (const auto& child : children) {
    if (!child->Install(destination, policy)) return false;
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
