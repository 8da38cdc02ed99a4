#include "package/InstallerPackage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/BundleInfo.h"
#include "files/BundleResources.h"
#include "files/Interruption.h"
#include "files/LogFile.h"
#include "files/TreeCommit.h"
#include "files/WholeFile.h"
#include "install/BundleManifest.h"
#include "install/InstallFile.h"
#include "install/ItemAttributes.h"
#include "install/Payload.h"
#include "install/PayloadArchive.h"
#include "install/PayloadPrefetch.h"
#include "install/ReceiptRecorder.h"
#include "install/TreeWorkers.h"
#include "package/BundleLayout.h"
#include "package/DesktopInstall.h"
#include "package/InstallReport.h"
#include "package/InstalledPackages.h"
#include "platform/text/VisibleText.h"
#include "xml/XmlChildren.h"
#include "xml/XmlNode.h"
#include "xml/XmlReader.h"
#include "xml/XmlStream.h"

namespace {

// Saturated rather than cut to 32 bits, so that a number too large for its setting is
// never read as a small one (4294967297 as 1, 4294967296 as 0).
void ReadSetting(const XmlNode& installer, const char* name, SInt32& field) {
  long value = 0;
  if (!ReadNumberAttribute(installer, name, value)) return;
  field = static_cast<SInt32>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

void ReadSettings(const XmlNode& installer, PackageSettings& settings) {
  ReadSetting(installer, "steps", settings.steps);
  ReadSetting(installer, "min_os_version", settings.min_os_version);
  ReadSetting(installer, "silent", settings.silent);
  ReadSetting(installer, "run_end_script", settings.run_end_script);
}

bool IsElementNamed(const XmlNode& node, const char* name) {
  if (!node.IsElement()) return false;
  CStringBuffer text;
  return node.GetName(text) && text.Text() != nullptr && std::strcmp(text.Text(), name) == 0;
}

// Whether node is the description's element, in either form; *archived says which.
bool IsInstallerElement(const XmlNode& node, bool* archived) {
  *archived = IsElementNamed(node, InstallerPackage::kArchivedElement);
  return *archived || IsElementNamed(node, InstallerPackage::kPlainElement);
}

// Builds the package from the elements of a description as they are read, with the
// same outcome as reading its tree: the settings and the install_item children of the
// first installer element inside the root, each node made as InstallItem::Parse makes
// it, so that the description's tree is never held whole beside the item tree.
class StreamedDescription : public XmlStream::Handler {
 public:
  bool foundInstaller = false;
  bool archived = false;
  std::string indexHash;
  PackageSettings settings;
  std::vector<std::unique_ptr<InstallItem>> items;
  DesktopParts desktop;

  void StartElement(const XmlNode& element) override {
    Open open;
    if (open_.size() == 1) {
      if (!foundInstaller && IsInstallerElement(element, &archived)) {
        foundInstaller = true;
        ReadSettings(element, settings);
        if (archived) ReadTextAttribute(element, InstallerPackage::kIndexHashAttribute, indexHash);
        open.installer = true;
      }
    } else if (!open_.empty() && open_.back().installer) {
      if (IsElementNamed(element, "install_item")) {
        items.push_back(std::make_unique<InstallItem>());
        open.node = items.back().get();
        open.node->ReadAttributes(element);
      } else {
        ReadDesktopPart(element, &desktop);
      }
    } else if (!open_.empty() && open_.back().node != nullptr &&
               open_.back().level < InstallItem::kMaxTreeDepth) {
      CStringBuffer name;
      std::unique_ptr<InstallItem> child;
      if (element.GetName(name) && name.Text() != nullptr)
        child = InstallItem::MakeChild(name.Text());
      if (child) {
        child->ReadAttributes(element);
        open.node = open_.back().node->AddChild(std::move(child));
        open.level = open_.back().level + 1;
      }
    }
    open_.push_back(open);
  }

  void EndElement() override { open_.pop_back(); }

 private:
  // One per element started and not yet ended.
  struct Open {
    bool installer = false;
    InstallItem* node = nullptr;  // null: nothing inside the element is read
    int level = 0;                // of node, below its top-level item
  };
  std::vector<Open> open_;
};

std::string Megabytes(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

InstallerPackage::InstallerPackage() { Clear(); }

InstallerPackage::~InstallerPackage() {
  Clear();
  if (logStream_ != nullptr) fclose(logStream_);
}

void InstallerPackage::Clear() {
  ResetPayloadNames();
  items_.clear();
  settings = PackageSettings();
  archivedPayloads = false;
  payloadIndexHash.clear();
  desktop = DesktopParts();
}

bool InstallerPackage::Load() {
  Clear();
  HostPath path;
  GetBundleResourcePath(path, kDescriptionFile);
  std::string expected;
  const bool sealed = PathExists(path) && ExpectedResourceHash(path, &expected);
  std::string why;
  const LoadOutcome outcome = LoadDescription(path, sealed ? &expected : nullptr, &why);
  if (outcome != LoadOutcome::kLoaded) {
    fprintf(stderr,
            "Installer: installer.dat %s: the bundle is damaged, and nothing is installed\n",
            why.c_str());
  }
  return outcome == LoadOutcome::kLoaded;
}

InstallerPackage::LoadOutcome InstallerPackage::LoadDescription(const HostPath& path,
                                                                const std::string* expectedHash,
                                                                std::string* why) {
  Clear();
  std::string ignored;
  if (why == nullptr) why = &ignored;
  if (!PathExists(path)) {
    *why = "is missing";
    return LoadOutcome::kUnreadable;
  }
  {
    // The plain form a builder writes is read element by element from the file, each
    // block hashed as it is read, so that neither the file nor a tree of it is held:
    // the bytes hashed are the bytes parsed, whatever happens to the file meanwhile.
    // Anything else (and any fault, which is then reported as ever) is read again
    // whole and left to the tree of XmlReader.
    StreamedDescription streamed;
    Sha256 hash;
    uint64_t total = 0;
    const bool read = XmlStream::Read(path, streamed, [&](std::string_view block) {
      total += block.size();
      if (total > kMaxDescriptionBytes) return false;
      if (expectedHash != nullptr) hash.Update(block.data(), block.size());
      return true;
    });
    if (read) {
      if (expectedHash != nullptr && (expectedHash->empty() || hash.FinishHex() != *expectedHash)) {
        *why = "differs from the bundle's manifest";
        return LoadOutcome::kDamaged;
      }
      *why = "does not load: no installer element inside the root element";
      if (!streamed.foundInstaller) return LoadOutcome::kNotADescription;
      settings = streamed.settings;
      archivedPayloads = streamed.archived;
      payloadIndexHash = std::move(streamed.indexHash);
      items_ = std::move(streamed.items);
      desktop = std::move(streamed.desktop);
      why->clear();
      return LoadOutcome::kLoaded;
    }
  }
  // Read once: the bytes hashed are the bytes parsed.
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, kMaxDescriptionBytes)) {
    *why = FileSizeOf(path) > static_cast<long long>(kMaxDescriptionBytes)
               ? "does not load: it is larger than " + Megabytes(kMaxDescriptionBytes)
               : "does not load: the file cannot be read";
    return LoadOutcome::kUnreadable;
  }
  if (expectedHash != nullptr) {
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    if (expectedHash->empty() || hash.FinishHex() != *expectedHash) {
      *why = "differs from the bundle's manifest";
      return LoadOutcome::kDamaged;
    }
  }
  *why = "does not load: no installer element inside the root element";
  XmlReader reader;
  if (!reader.Open(std::string_view(bytes))) {
    *why = "does not load: " + reader.Error();
    return LoadOutcome::kNotADescription;
  }
  std::string().swap(bytes);
  XmlNode root;
  if (!reader.GetRoot(root) || !root.IsElement()) {
    *why = "does not load: something other than the root element comes first";
    return LoadOutcome::kNotADescription;
  }
  XmlChildren children;
  root.GetChildren(children);
  int count = children.Count();
  for (int i = 0; i < count; ++i) {
    XmlNode child;
    bool archived = false;
    if (children.GetChild(i, child) && IsInstallerElement(child, &archived)) {
      archivedPayloads = archived;
      if (archived) ReadTextAttribute(child, kIndexHashAttribute, payloadIndexHash);
      ParseInstaller(child);
      why->clear();
      return LoadOutcome::kLoaded;
    }
  }
  return LoadOutcome::kNotADescription;
}

void InstallerPackage::ParseInstaller(XmlNode& installer) {
  ReadSettings(installer, settings);

  XmlChildren children;
  installer.GetChildren(children);
  int count = children.Count();
  for (int i = 0; i < count; ++i) {
    XmlNode child;
    if (!children.GetChild(i, child)) continue;
    if (!IsElementNamed(child, "install_item")) {
      ReadDesktopPart(child, &desktop);
      continue;
    }
    auto item = std::make_unique<InstallItem>();
    item->Parse(child);
    items_.push_back(std::move(item));
  }
}

bool InstallerPackage::InstallAll(bool readAgain) {
  InstallContext context;
  return InstallAll(context, readAgain);
}

bool InstallerPackage::InstallAll(InstallContext& context, bool readAgain) {
  OpenLog();
  Report(kProgressStart);
  if (readAgain) Load();
  context.Payloads().UseForm(archivedPayloads, payloadIndexHash);
  {
    // Going out of scope, the guard ends the process when a signal asked for it, after
    // the report has been written out.
    StopSignalGuard stop;
    InstallReport report(context, failureStream_, logStream_);
    std::unique_ptr<ReceiptRecorder> recorder = MakeRecorder();
    context.SetRecorder(recorder.get());
    std::vector<const InstallItem*> items;
    std::vector<bool> installed;
    {
      // Gone before the guard, which may end the process: their threads are joined first.
      const InstallSettings& settings = context.Settings();
      PayloadPrefetch prefetch(context.Payloads(), PayloadNamesInOrder(), settings.helpers,
                               settings.budget);
      if (prefetch.Running()) context.SetPrefetch(&prefetch);
      TreeWorkers workers(settings.workers);
      if (workers.Running()) context.SetWorkers(&workers);
      const HostPath destination;
      for (const auto& item : items_) {
        installed.push_back(item->Install(context, destination, item->replace));
        items.push_back(item.get());
      }
      context.Settle();
      context.SetWorkers(nullptr);
      context.SetPrefetch(nullptr);
      context.NotePeakWaiting(prefetch.PeakWaiting());
    }
    desktopOutcome_ = DesktopOutcome();
    // The desktop finds the application through its entries once it is all there.
    if (!desktop.empty() && !StopRequested()) {
      InstallDesktopParts(context, desktop, items, installed, &desktopOutcome_);
    }
    context.SetRecorder(nullptr);
    failedNodes_ = report.Failed();
    for (const ReceiptRecorder::SavedCopy& saved : recorder->SavedCopies()) {
      report.Saved(saved.original, saved.copy);
    }
    // What the disk refused of the log is told; the installation itself stands.
    const std::string unwritten = report.EndLog();
    if (!unwritten.empty()) {
      fprintf(stderr, "Installer: the log file %s could not be written: %s\n",
              platform::text::VisibleText(logPath_, platform::text::LineBreaks::kShown).c_str(),
              unwritten.c_str());
    }
    // The receipt is kept before a signal that stopped the walk ends the process.
    CommitReceipt(*recorder);
  }
  Report(kProgressEnd);
  return true;
}

std::unique_ptr<ReceiptRecorder> InstallerPackage::MakeRecorder() {
  receiptProblems_.clear();
  std::string identifier;
  std::string name;
  std::string version;
  GetBundleInfoString("CFBundleName", &name);
  GetBundleInfoString("CFBundleIdentifier", &identifier);
  GetBundleInfoString("CFBundleVersion", &version);
  auto recorder = std::make_unique<ReceiptRecorder>(identifier, name, version);
  recorder->ReadPrevious();
  return recorder;
}

void InstallerPackage::CommitReceipt(ReceiptRecorder& recorder) {
  std::vector<std::string> notes;
  recorder.Commit(&receiptProblems_, &notes, failedNodes_ == 0 && !StopRequested());
  // What an earlier version installed and this one no longer has is removed unless it
  // changed since; what stays is said.
  for (const std::string& note : notes) fprintf(stderr, "Installer: %s\n", note.c_str());
  // Each receipt gets the program that removes its package once the bundle is gone.
  for (const HostPath& folder : recorder.Written()) {
    std::string problem;
    if (!PlaceUninstaller(folder, &problem)) receiptProblems_.push_back(problem);
  }
  // The receipt, its removal program and the desktop's entries reach the disk before
  // the run ends, as the items did.
  if (!FlushWrittenFiles()) receiptProblems_.push_back(kNotFlushed);
  // Told wherever the run shows it, and always on standard error: the installation
  // itself stands.
  for (const std::string& problem : receiptProblems_) {
    fprintf(stderr, "Installer: the receipt of this installation could not be kept: %s\n",
            platform::text::VisibleText(problem, platform::text::LineBreaks::kShown).c_str());
  }
}

std::vector<const char*> InstallerPackage::PayloadNamesInOrder() const {
  std::vector<const char*> names;
  std::vector<const InstallItem*> pending;
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) pending.push_back(it->get());
  // Depth first in document order, a file's data fork before its resource fork: the
  // order in which the walk asks for them.
  while (!pending.empty()) {
    const InstallItem* node = pending.back();
    pending.pop_back();
    if (node->kind == InstallItem::kFile) {
      const auto* file = static_cast<const InstallFile*>(node);
      if (file->hasData) names.push_back(file->DataName().data());
      if (file->hasResource) names.push_back(file->ResourceName().data());
    }
    // Only the children of items and folders are installed.
    if (node->kind != InstallItem::kItem && node->kind != InstallItem::kFolder) continue;
    const auto& children = node->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(it->get());
  }
  return names;
}

void InstallerPackage::OpenLog() {
  if (logOpened_ || logPath_.empty()) return;
  logOpened_ = true;
  std::string reason;
  logStream_ = OpenLogFile(logPath_, &reason);
  if (logStream_ == nullptr) {
    fprintf(stderr, "Installer: cannot open the log file %s: %s\n",
            platform::text::VisibleText(logPath_, platform::text::LineBreaks::kShown).c_str(),
            reason.c_str());
  }
}

void InstallerPackage::SetProgressCallback(ProgressCallback function, void* context) {
  progressFunction_ = function;
  progressContext_ = context;
}

InstallItem* InstallerPackage::AddItem(int location, int domain) {
  auto item = std::make_unique<InstallItem>();
  item->location = location;
  item->domain = domain;
  item->replace = InstallItem::kAlways;
  items_.push_back(std::move(item));
  return items_.back().get();
}

int InstallerPackage::CountNodes() const {
  int count = 0;
  for (const auto& item : items_) count += item->CountDescendants();
  return count;
}

void InstallerPackage::Report(int code) {
  if (progressFunction_ != nullptr) progressFunction_(code, progressContext_);
}
