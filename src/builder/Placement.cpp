/*
 * Moves the nodes that were read from the sources into new items of the package, walking the
 * request and the list of nodes in step. Each node is first added to its item, then renamed if the
 * request says so, and then checked twice: against the names within its item and against the
 * destinations of the whole request. The first clash ends the work with the package partly filled.
 */
#include "builder/Placement.h"

#include <map>
#include <set>

#include "builder/HostText.h"
#include "builder/Keywords.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "package/InstallerPackage.h"

namespace {

// A node that is neither file nor folder yields the empty name.
PathString NodeName(const InstallItem& node) {
  if (node.kind == InstallItem::kFile)
    return PathString(static_cast<const InstallFile&>(node).Name());
  if (node.kind == InstallItem::kFolder) return static_cast<const InstallFolder&>(node).name;
  return PathString();
}

void SetNodeName(InstallItem* node, const PathString& name) {
  if (node->kind == InstallItem::kFile) static_cast<InstallFile*>(node)->SetName(name);
  if (node->kind == InstallItem::kFolder) static_cast<InstallFolder*>(node)->name = name;
}

// Where a top-level node installs, as a text two nodes share only when one would
// replace the other: the location's folder and the node's name, or its own path.
std::string Destination(const ItemRequest& request, const PathString& name) {
  // For these two locations the folder depends on the domain, so the same name in two domains is
  // no clash. Elsewhere the name alone decides.
  if (request.location == InstallItem::kApplication ||
      request.location == InstallItem::kScreenSaver) {
    return KeywordOf(LocationKeywords(), request.location) + " folder of " +
           KeywordOf(DomainKeywords(), request.domain) + "/" + ToUtf8(name);
  }
  return ToUtf8(name);
}

}  // namespace

bool PlaceSources(const BuildRequest& request, std::vector<std::unique_ptr<InstallItem>>* read,
                  InstallerPackage* package, std::string* error) {
  std::map<std::string, std::string> destinations;
  auto nextRead = read->begin();
  for (const ItemRequest& itemRequest : request.items) {
    InstallItem* item = package->AddItem(itemRequest.location, itemRequest.domain);
    item->replace = itemRequest.replace;
    // Starts afresh for each item, while destinations spans the request.
    std::set<PathString> names;
    for (const SourceRequest& source : itemRequest.sources) {
      if (!*nextRead) {
        *error = source.shown + ": cannot be read";
        return false;
      }
      InstallItem* node = item->AddChild(std::move(*nextRead++));
      // The rename must come before both checks, which look at the name the node installs under.
      if (!source.installName.empty()) SetNodeName(node, source.installName);
      if (!names.insert(NodeName(*node)).second) {
        *error = source.shown + ": another PATH of the same item is also named " +
                 ToUtf8(NodeName(*node));
        return false;
      }
      std::string where = Destination(itemRequest, NodeName(*node));
      // An existing entry is kept by emplace, so other->second is the source that claimed the
      // place first, and the message can name both.
      auto [other, fresh] = destinations.emplace(where, source.shown);
      if (!fresh) {
        *error = source.shown + ": installs at the same place as " + other->second + " (" + where +
                 "), and would replace it; give one of them another name with --as";
        return false;
      }
    }
  }
  return true;
}
