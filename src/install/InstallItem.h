// One node of a package's item tree. An InstallItem is a top-level item (it names a
// location, a domain and a replace policy); InstallFolder and InstallFile derive from
// it. Every node owns its children. Not copyable.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "files/PathString.h"

class InstallContext;
class XmlNode;

class InstallItem {
 public:
  // The children of a node, in order. It holds no storage of its own until the first
  // child is added, as most nodes (every file) have none: one pointer in the node
  // instead of a vector.
  class ChildList {
   public:
    using Vector = std::vector<std::unique_ptr<InstallItem>>;

    Vector::iterator begin() { return Items().begin(); }
    Vector::iterator end() { return Items().end(); }
    Vector::const_iterator begin() const { return Items().begin(); }
    Vector::const_iterator end() const { return Items().end(); }
    Vector::const_reverse_iterator rbegin() const { return Items().rbegin(); }
    Vector::const_reverse_iterator rend() const { return Items().rend(); }
    size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::unique_ptr<InstallItem>& operator[](size_t index) const { return (*items_)[index]; }
    const std::unique_ptr<InstallItem>& at(size_t index) const { return Items().at(index); }
    const std::unique_ptr<InstallItem>& back() const { return items_->back(); }
    void push_back(std::unique_ptr<InstallItem> child) {
      if (!items_) items_ = std::make_unique<Vector>();
      items_->push_back(std::move(child));
    }
    void clear() { items_.reset(); }

   private:
    Vector& Items() const {
      static Vector none;
      return items_ ? *items_ : none;
    }
    std::unique_ptr<Vector> items_;
  };

  // Values of kind.
  static constexpr int kItem = 0;
  static constexpr int kFile = 1;
  static constexpr int kFolder = 2;
  static constexpr int kLink = 3;

  // Values of location.
  static constexpr int kCustom = 0;
  static constexpr int kApplication = 1;
  static constexpr int kDesktop = 2;
  static constexpr int kScreenSaver = 3;
  static constexpr int kStartup = 4;
  static constexpr int kShutdown = 5;

  // Values of domain.
  static constexpr int kSystem = 0;
  static constexpr int kAllUsers = 1;
  static constexpr int kCurrentUser = 2;
  static constexpr int kNetwork = 3;
  static constexpr int kClassic = 4;

  // Values of replace.
  static constexpr int kNever = 0;
  static constexpr int kAlways = 1;
  static constexpr int kIfNewer = 2;

  InstallItem();
  virtual ~InstallItem();
  InstallItem(const InstallItem&) = delete;
  InstallItem& operator=(const InstallItem&) = delete;

  virtual void DeleteChildren();

  // Installs the node below destination. For a top-level item the destination comes
  // from location and domain (custom-like locations use the one given) and policy is
  // ignored in favour of replace. False only for a top-level item whose folder cannot
  // be found or made; folders and files always report true. Every node below is told
  // to context as it is finished.
  virtual bool Install(InstallContext& context, const HostPath& destination, int policy);
  // The same with a context of its own, which nobody listens to.
  bool Install(const HostPath& destination, int policy);

  // Where a top-level item's children go, found without touching the disk: the folder
  // of its location and domain, which may not exist yet, or an empty path for the
  // locations whose children name their own paths. False when the item has no such
  // folder (the classic domain, a user domain without a home).
  bool PlannedFolder(HostPath* folder) const;
  // Where the node called name goes: inside destination, or (with an empty one) at the
  // path the name spells out; "~/PATH" is PATH in the installing user's home (empty
  // when there is none).
  static HostPath TargetPath(std::string_view name, const HostPath& destination);
  // Why a file or folder called name may not be placed below destination, or null when
  // it may. Empty, "." and ".." never; a name holding '/' only as a path by itself,
  // that is directly below an item whose children name their own paths (empty
  // destination). Never a name (or a path's last name) that RefusalOfLastName refuses.
  static const char* RefusalOf(std::string_view name, const HostPath& destination);
  // Why no object may be called name (one component) wherever it goes, or null: it is
  // a sidecar's ("._x") or one of the installer's temporary names.
  static const char* RefusalOfLastName(std::string_view name);

  // Reads the node's attributes and children from the package description.
  void Parse(XmlNode& node);
  // Reads the node's attributes alone (an item's location, domain and replace policy).
  virtual void ReadAttributes(const XmlNode& node);

  // Reads the install_folder, install_file and install_link children of node into
  // children, as far down as kMaxTreeDepth levels below the top-level item.
  void ParseChildren(XmlNode& node);
  // Levels of nodes below a top-level item that are read from a description: the
  // children of a node this deep are left out. Deeper trees could never be installed
  // (no path is that long), and reading them would only use up the stack.
  static constexpr int kMaxTreeDepth = 2048;
  // A new, empty node for a child element called elementName (install_file,
  // install_folder or install_link); null for any other name.
  static std::unique_ptr<InstallItem> MakeChild(const char* elementName);
  // Installs each child in order; stops at the first that reports false.
  bool InstallChildren(InstallContext& context, const HostPath& destination, int policy);
  // Every folder and file below the node, each counted once.
  int CountDescendants() const;

  // The node's name in the description; empty for a top-level item.
  virtual std::string_view NodeName() const;

  // Appends child and returns it; the node owns it from now on. Null is ignored.
  InstallItem* AddChild(std::unique_ptr<InstallItem> child);
  const ChildList& Children() const { return children; }

  // The fields are ordered, and the four values held in a byte each, for a small node:
  // a package holds one per file.
  ChildList children;
  // Of files, folders and links: the permission bits (0777) and the modification date
  // (seconds since 1970, UTC) the node had where it was packed from. Descriptions that
  // do not hold them leave both unset, and the installation then sets neither.
  std::optional<int64_t> modified;
  std::optional<uint32_t> mode;
  int8_t kind = kItem;
  int8_t domain = kCurrentUser;
  int8_t location = kApplication;
  int8_t replace = kAlways;

 protected:
  // Reports the node below destination, and everything below it, as failed for reason.
  void FailAll(InstallContext& context, const HostPath& destination, const char* reason) const;
  // The same for the nodes below this one, all of them told as in `inside`.
  void FailChildren(InstallContext& context, const HostPath& inside, const char* reason) const;
};

// Text for a failure status of the file layer, as the reason of a failed node.
const char* DescribeFailure(OSErr status);

// The reason of every node that is not tried because the run was asked to stop.
extern const char kInterruptedReason[];
