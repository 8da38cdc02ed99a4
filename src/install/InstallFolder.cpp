#include "install/InstallFolder.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "files/CopyObject.h"
#include "files/EnteredFolder.h"
#include "files/FolderListing.h"
#include "files/ForkFile.h"
#include "files/HostAttributes.h"
#include "files/Interruption.h"
#include "files/NewFolder.h"
#include "files/TargetChecks.h"
#include "install/InstallContext.h"
#include "install/ItemAttributes.h"
#include "install/ReceiptRecorder.h"
#include "xml/XmlNode.h"

namespace {

// Moves what is in the folder old that holds the user's work (what an earlier
// installation of the package did not put there, what the user changed since, and the
// package's folders holding either) into built, the folder replacing it, at the same
// place below it; into the package's own folders that built has as well, it goes down.
// What the package no longer has and the user did not change stays behind with the old
// folder; what is carried of it is the package's until its receipt is written, which
// removes what is unchanged. Where built holds the name already, the package's object
// wins and the user's is carried beside it under a name of its own (NAME.saved).
// Each object moved is added to carried (its old place, its new one), so that it can be
// moved back. False when the user's work could not be carried, all of it or any.
bool CarryUserObjects(const HostPath& old, const HostPath& built, const ReceiptRecorder& recorder,
                      std::vector<std::pair<HostPath, HostPath>>* carried) {
  std::vector<FolderEntry> entries;
  ListFolder(old, &entries);
  bool whole = true;
  // Saved under names of their own once everything carried at its own name is in
  // built, so that the names they get are free of those as well.
  std::vector<const FolderEntry*> toSave;
  for (const FolderEntry& entry : entries) {
    HostPath there = built.JoinHost(entry.hostName);
    bool isLink = false;
    bool isFolder = false;
    const bool taken = DescribePath(there, &isLink, &isFolder);
    if (taken && recorder.OwnedBefore(entry.path) && entry.isFolder && !entry.isLink && isFolder &&
        !isLink) {
      whole = CarryUserObjects(entry.path, there, recorder, carried) && whole;
      continue;
    }
    if (!recorder.HoldsUsersWork(entry.path)) continue;
    if (!taken) {
      if (MoveObject(entry.path, built)) {
        carried->emplace_back(entry.path, there);
      } else {
        whole = false;
      }
      continue;
    }
    toSave.push_back(&entry);
  }
  for (const FolderEntry* entry : toSave) {
    HostPath copy;
    if (ReceiptRecorder::SaveUsersWork(entry->path, built, &copy)) {
      carried->emplace_back(entry->path, copy);
    } else {
      whole = false;
    }
  }
  return whole;
}

// Whether no two of the nodes have the same name. The nodes are sorted by name rather
// than hashed into a set: a pointer each, where a set of 100 000 names held 5 MB beside
// the tree.
bool NamesDiffer(const InstallItem::ChildList& children) {
  if (children.size() < 2) return true;
  std::vector<const InstallItem*> nodes;
  nodes.reserve(children.size());
  for (const auto& child : children) nodes.push_back(child.get());
  auto name = [](const InstallItem* node) { return std::string_view(node->NodeName()); };
  std::sort(nodes.begin(), nodes.end(),
            [&name](const InstallItem* a, const InstallItem* b) { return name(a) < name(b); });
  return std::adjacent_find(nodes.begin(), nodes.end(),
                            [&name](const InstallItem* a, const InstallItem* b) {
                              return name(a) == name(b);
                            }) == nodes.end();
}

}  // namespace

// A folder made inside one being built, completed in its turn.
class InstallFolder::FinishedFolder : public TreeWorkers::Node {
 public:
  FinishedFolder(const InstallFolder& node, InstallContext& context,
                 std::unique_ptr<NewFolder> folder, const HostPath& destination,
                 const HostPath& target, bool exists, long failedBefore,
                 const ReceiptRecorder::Position& recordedBefore)
      : node_(node),
        context_(context),
        folder_(std::move(folder)),
        destination_(destination),
        target_(target),
        exists_(exists),
        failedBefore_(failedBefore),
        recordedBefore_(recordedBefore) {}
  void Tell() override {
    node_.Complete(context_, *folder_, destination_, target_, exists_, failedBefore_,
                   recordedBefore_);
  }

 private:
  const InstallFolder& node_;
  InstallContext& context_;
  std::unique_ptr<NewFolder> folder_;
  HostPath destination_;
  HostPath target_;
  bool exists_;
  long failedBefore_;
  ReceiptRecorder::Position recordedBefore_;
};

InstallFolder::InstallFolder() { kind = kFolder; }

std::string_view InstallFolder::NodeName() const { return name; }

bool InstallFolder::Install(InstallContext& context, const HostPath& destination, int policy) {
  if (const char* refusal = RefusalOf(name, destination)) {
    FailAll(context, destination, refusal);
    return true;
  }
  if (StopRequested()) {
    FailAll(context, destination, kInterruptedReason);
    return true;
  }
  HostPath target = TargetPath(name, destination);
  const bool exists = PathExists(target);
  if (exists && policy == kNever) {
    // Kept as it is, and entered only when it is a folder itself that is not locked:
    // through a link the children would land wherever it leads, outside the
    // destination. Once entered, its children are made in it whatever takes its
    // place meanwhile.
    constexpr char kLinkInItsPlace[] = "not entered: a link is in the place of its folder";
    const char* refusal = nullptr;
    EnteredFolder entered;
    if (IsAliasPath(target)) {
      refusal = kLinkInItsPlace;
    } else if (!IsFolderPath(target)) {
      refusal = "not entered: a file is in the place of its folder";
    } else if (IsLockedPath(target)) {
      refusal = "not entered: its folder is locked";
    } else if (!entered.Enter(target)) {
      refusal = IsFolderPath(target) && !IsAliasPath(target)
                    ? "not entered: its folder could not be opened"
                    : kLinkInItsPlace;
    }
    if (refusal != nullptr) {
      FailChildren(context, target, refusal);
    } else {
      InstallChildren(context, target, policy);
    }
    context.FinishNode(NodeOutcome::kKept, name, destination, nullptr);
    return true;
  }

  // A new folder, or one that replaces what is there, is built complete before it takes
  // its place.
  auto folder = std::make_unique<NewFolder>();
  if (!folder->Create(target, exists)) {
    const char* reason = DescribeFailure(folder->LastStatus());
    // Nothing can be made inside a folder that is not there, so its nodes are not tried
    // one by one: with names nested deep each try would cost the length of an ever
    // longer path, and a hostile description could keep the installer busy for hours.
    FailChildren(context, target, "its folder could not be made");
    context.FinishNode(NodeOutcome::kFailed, name, destination, reason);
    return true;
  }
  const HostPath inside = folder->BuildPath();
  // Made under its own name inside a folder that is itself being built.
  const bool inPlace = inside.Bytes() == target.Bytes();
  ForkFile flags;
  flags.SetPath(inside);
  FolderInfoChange change;
  change.mask = kFolderFlagsField;
  change.finderFlags = fdflags;
  flags.SetFolderFinderInfo(change);
  // What the workers made before is counted and recorded before this folder is.
  if (!inPlace) context.Settle();
  const long failedBefore = context.FailedSoFar();
  ReceiptRecorder* recorder = context.Recorder();
  // What is recorded inside a folder that is then given up was never in its place.
  const ReceiptRecorder::Position recordedBefore =
      recorder != nullptr ? recorder->Mark() : ReceiptRecorder::Position();
  if (exists) context.HoldReports();
  context.BeginFolderAlias(inside, target);
  context.BeginBuilding();
  // Where two children share a name, the one made first decides what the other finds:
  // they are made in order.
  const bool inOrder = context.Deferring() && !NamesDiffer(children);
  if (inOrder) context.PauseWorkers();
  {
    // The folder built under a temporary name is held until everything in it is made,
    // on whichever thread; what the workers make in a folder made in place inside it
    // is reached from there, so such a folder is let go as the walk leaves it (and
    // the open folders stay as few as the folders being walked).
    EnteredFolder entered;
    entered.Enter(inside);
    InstallChildren(context, inside, policy);
    if (inOrder) context.ResumeWorkers();
    context.EndBuilding();
    if (!inPlace) context.Settle();
  }
  if (inPlace && context.Deferring()) {
    // Completed in its turn, once everything in it is made.
    context.Defer(std::make_unique<FinishedFolder>(*this, context, std::move(folder), destination,
                                                   target, exists, failedBefore, recordedBefore),
                  /*make=*/false);
    context.EndFolderAlias();
    return true;
  }
  context.Settle();
  context.EndFolderAlias();
  Complete(context, *folder, destination, target, exists, failedBefore, recordedBefore);
  return true;
}

void InstallFolder::Complete(InstallContext& context, NewFolder& folder,
                             const HostPath& destination, const HostPath& target, bool exists,
                             long failedBefore,
                             const ReceiptRecorder::Position& recordedBefore) const {
  const HostPath& inside = folder.BuildPath();
  ReceiptRecorder* recorder = context.Recorder();
  // What is installed into a copy that replaces the user's folder is told only once the
  // copy is in its place.
  constexpr char kKeptReason[] = "the existing folder was kept";
  auto abandon = [&] {
    folder.Abandon();
    if (recorder != nullptr) recorder->DropSince(recordedBefore);
    if (exists) context.ReleaseReports(false, kKeptReason);
  };
  // The mode and date before the folder takes its place, so that it arrives complete.
  ApplyModeAndDate(inside, *this);
  if (StopRequested()) {
    abandon();
    context.TellNode(NodeOutcome::kFailed, name, destination, kInterruptedReason);
    return;
  }
  if (exists && context.FailedSoFar() != failedBefore) {
    // The user's folder is replaced only by a complete one.
    abandon();
    context.TellNode(NodeOutcome::kFailed, name, destination,
                     "something in it could not be installed, so the existing folder was kept");
    return;
  }
  std::vector<std::pair<HostPath, HostPath>> carried;
  bool carriedAll = true;
  if (exists && recorder != nullptr && recorder->HasPrevious() && !IsAliasPath(target) &&
      IsFolderPath(target)) {
    carriedAll = CarryUserObjects(target, inside, *recorder, &carried);
  }
  if (!carriedAll || !folder.Commit(/*keepOnFailure=*/true)) {
    // What was carried goes back before the new folder is gone.
    for (auto it = carried.rbegin(); it != carried.rend(); ++it) {
      MoveObjectAs(it->second, it->first);
    }
    abandon();
    context.TellNode(NodeOutcome::kFailed, name, destination,
                     carriedAll ? DescribeFailure(folder.LastStatus())
                                : "what you changed or added in it could not be carried into "
                                  "the new folder, so the existing folder was kept");
    return;
  }
  if (exists) context.ReleaseReports(true, nullptr);
  for (const auto& [old, now] : carried) {
    if (old.Name() == now.Name()) continue;
    recorder->NoteSaved(ReceiptRecorder::SavedCopy{
        context.ShownPath(old), context.ShownPath(old.Parent().JoinHost(now.Name()))});
  }
  if (recorder != nullptr) {
    ReceiptObject object;
    object.kind = ReceiptObject::Kind::kFolder;
    object.replaced = exists;
    object.path = context.ShownPath(target);
    int64_t modified = 0;
    ReadHostAttributes(target, false, &object.mode, &modified);
    recorder->Installed(std::move(object));
  }
  context.TellNode(NodeOutcome::kInstalled, name, destination, nullptr);
}

void InstallFolder::ReadAttributes(const XmlNode& node) {
  ReadTextAttribute(node, "name", name);
  long value = 0;
  if (ReadNumberAttribute(node, "fdflags", value)) fdflags = static_cast<UInt16>(value);
  ReadModeAndDate(node, *this);
}
