/*
 * Puts one symbolic link of the tree in its place and tells the context one outcome on every path
 * through it. Install tests name and text first, then a stop request, and settles the context
 * before it touches the disk; date and receipt entry follow once the link is placed. It returns
 * true even after a failure, so InstallChildren goes on with the next sibling.
 */
#include "install/InstallLink.h"

#include <cstdint>

#include "files/HostAttributes.h"
#include "files/Interruption.h"
#include "files/NewLink.h"
#include "install/InstallContext.h"
#include "install/ItemAttributes.h"
#include "install/ReceiptRecorder.h"

InstallLink::InstallLink() { kind = kLink; }

bool InstallLink::Install(InstallContext& context, const HostPath& destination, int policy) {
  const char* refusal = RefusalOf(name, destination);
  if (refusal == nullptr && target.empty()) refusal = "the link has no text";
  if (refusal != nullptr) {
    context.FinishNode(NodeOutcome::kFailed, name, destination, refusal);
    return true;
  }
  if (StopRequested()) {
    context.FinishNode(NodeOutcome::kFailed, name, destination, kInterruptedReason);
    return true;
  }
  // Made on the installing thread: what the workers made before is told first, so that
  // the receipt has the objects in order.
  context.Settle();
  HostPath path = TargetPath(name, destination);
  OSErr status = noErr;
  bool replaced = false;
  // The first try must not replace, as dupFNErr is how an existing object is noticed. With kNever
  // that object is kept; any other policy, kIfNewer included, replaces it without comparing dates.
  if (!PlaceLink(path, target, false, &status) && status == dupFNErr) {
    if (policy == kNever) {
      context.FinishNode(NodeOutcome::kKept, name, destination, nullptr);
      return true;
    }
    replaced = true;
    PlaceLink(path, target, true, &status);
  }
  if (status != noErr) {
    context.FinishNode(NodeOutcome::kFailed, name, destination, DescribeFailure(status));
    return true;
  }
  ApplyModeAndDate(path, *this);
  if (ReceiptRecorder* recorder = context.Recorder()) {
    ReceiptObject object;
    object.kind = ReceiptObject::Kind::kLink;
    object.replaced = replaced;
    object.path = context.ShownPath(path);
    int64_t modified = 0;
    // Read back from the disk, so the receipt holds what the link became rather than what the
    // description asked for.
    ReadHostAttributes(path, false, &object.mode, &modified);
    ReadLinkHostText(path, &object.target);
    object.size = object.target.size();
    recorder->Installed(std::move(object));
  }
  context.FinishNode(NodeOutcome::kInstalled, name, destination, nullptr);
  return true;
}

std::string_view InstallLink::NodeName() const { return name; }

void InstallLink::ReadAttributes(const XmlNode& node) {
  ReadTextAttribute(node, "name", name);
  ReadTextAttribute(node, "target", target);
  ReadModeAndDate(node, *this);
}
