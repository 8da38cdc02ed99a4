#include "install/ReceiptRecorder.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "install/ReceiptRemoval.h"

ReceiptRecorder::ReceiptRecorder(std::string identifier, std::string name, std::string version)
    : identifier_(std::move(identifier)), name_(std::move(name)), version_(std::move(version)) {}

void ReceiptRecorder::Installed(ReceiptObject object) {
  entries_.push_back(Entry{user_, std::move(object)});
}

void ReceiptRecorder::Touched(const HostPath& path) {
  if (HasPrevious()) touched_.insert(path.Bytes());
}

void ReceiptRecorder::DropSince(size_t mark) {
  if (mark < entries_.size()) entries_.resize(mark);
}

bool ReceiptRecorder::AddWritten(const HostPath& path, bool user, bool replaced) {
  ReceiptObject object;
  if (!ReceiptObject::Observe(path, &object)) return false;
  object.replaced = replaced;
  Touched(object.path);
  entries_.push_back(Entry{user, std::move(object)});
  return true;
}

void ReceiptRecorder::ReadPrevious() {
  ownedBefore_.clear();
  for (int i = 0; i < 2; ++i) {
    previous_[i].reset();
    if (!Receipt::ValidIdentifier(identifier_)) continue;
    HostPath folder = Receipt::Folder(i == 0, /*create=*/false);
    auto receipt = std::make_unique<Receipt>();
    if (folder.empty() || !receipt->Read(folder, identifier_)) continue;
    for (const ReceiptObject& object : receipt->objects) ownedBefore_.insert(object.path.Bytes());
    previous_[i] = std::move(receipt);
  }
}

const Receipt* ReceiptRecorder::Previous(bool user) const { return previous_[user ? 0 : 1].get(); }

bool ReceiptRecorder::Commit(std::vector<std::string>* problems, std::vector<std::string>* notes,
                             bool complete) {
  written_.clear();
  bool user = CommitDomain(true, problems, notes, complete);
  bool system = CommitDomain(false, problems, notes, complete);
  return user && system;
}

bool ReceiptRecorder::CommitDomain(bool user, std::vector<std::string>* problems,
                                   std::vector<std::string>* notes, bool complete) {
  Receipt receipt;
  receipt.identifier = identifier_;
  receipt.name = name_;
  receipt.version = version_;
  receipt.installerVersion = Receipt::InstallerVersion();
  receipt.date = Receipt::Now();
  receipt.domain = user ? Receipt::kUser : Receipt::kSystem;
  const Receipt* old = Previous(user);
  // An object told twice (written again by a later item) is listed as it is last: the
  // last telling of each place is found first, before anything is moved.
  std::vector<bool> last(entries_.size(), false);
  size_t count = 0;
  {
    std::unordered_map<std::string_view, size_t> lastTold;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].user != user) continue;
      auto [at, added] = lastTold.try_emplace(entries_[i].object.path.Bytes(), i);
      if (added) {
        ++count;
      } else {
        last[at->second] = false;
        at->second = i;
      }
      last[i] = true;
    }
  }
  // Reserved whole, so that the places listed point into objects that never move.
  receipt.objects.reserve(count + (old != nullptr ? old->objects.size() : 0));
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (last[i]) receipt.objects.push_back(std::move(entries_[i].object));
  }
  std::unordered_set<std::string_view> listed;
  listed.reserve(count);
  for (const ReceiptObject& object : receipt.objects) listed.insert(object.path.Bytes());
  const bool installedHere = !receipt.objects.empty();
  if (!Receipt::ValidIdentifier(identifier_)) {
    if (!installedHere) return true;
    problems->push_back(identifier_.empty() ? "the bundle has no CFBundleIdentifier"
                                            : "the bundle identifier cannot name a receipt");
    return false;
  }
  HostPath folder = Receipt::Folder(user, /*create=*/false);
  if (!installedHere && old == nullptr) return true;
  if (old != nullptr) {
    // What the old receipt lists and this run did not install stays the package's as
    // long as it is there and the package still has it: kept under replace="never", or
    // not replaced as something failed. What the package no longer has goes.
    std::vector<ReceiptObject> dropped;
    for (const ReceiptObject& object : old->objects) {
      if (listed.count(std::string_view(object.path.Bytes())) != 0) continue;
      if (complete && touched_.count(object.path.Bytes()) == 0) {
        dropped.push_back(object);
        continue;
      }
      bool isLink = false;
      bool isFolder = false;
      if (!DescribePath(object.path, &isLink, &isFolder)) continue;
      receipt.objects.push_back(object);
    }
    std::set<std::string> own = ownedBefore_;
    for (std::string_view path : listed) own.emplace(path);
    ObjectRemoval removal = RemoveObjects(dropped, own);
    for (ReceiptObject& object : removal.left) receipt.objects.push_back(std::move(object));
    if (notes != nullptr) notes->insert(notes->end(), removal.kept.begin(), removal.kept.end());
  }
  if (folder.empty()) folder = Receipt::Folder(user, /*create=*/true);
  std::string problem;
  if (receipt.Write(folder, &problem)) {
    written_.push_back(Receipt::PackageFolder(folder, identifier_));
    return true;
  }
  problems->push_back(problem);
  return false;
}
