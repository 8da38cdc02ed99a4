#include "install/ReceiptRecorder.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "files/CopyObject.h"
#include "files/FolderListing.h"
#include "install/ReceiptRemoval.h"

namespace {

uint64_t PathHash(const HostPath& path) { return std::hash<std::string_view>()(path.Bytes()); }

}  // namespace

ReceiptRecorder::ReceiptRecorder(std::string identifier, std::string name, std::string version)
    : identifier_(std::move(identifier)), name_(std::move(name)), version_(std::move(version)) {}

void ReceiptRecorder::Installed(ReceiptObject object) { Record(user_, object); }

void ReceiptRecorder::Record(bool user, const ReceiptObject& object) {
  Domain& domain = domains_[user ? 0 : 1];
  ++domain.told;
  // Without a usable identifier there is no receipt to write, only its absence to tell.
  if (!Receipt::ValidIdentifier(identifier_)) return;
  if (!domain.spool) {
    // Beside the receipt it becomes; where that folder cannot be made, in memory.
    domain.spool = std::make_unique<SpoolFile>(Receipt::Folder(user, /*create=*/true));
  }
  std::string line;
  Receipt::AppendObject(object, &line);
  domain.spool->Append(line);
}

ReceiptRecorder::Position ReceiptRecorder::Mark() const {
  Position position;
  for (int i = 0; i < 2; ++i) {
    position.told[i] = domains_[i].told;
    position.bytes[i] = domains_[i].spool ? domains_[i].spool->Size() : 0;
  }
  return position;
}

void ReceiptRecorder::Touched(const HostPath& path) {
  if (!HasPrevious()) return;
  touched_.push_back(PathHash(path));
  touchedSorted_ = false;
}

void ReceiptRecorder::DropSince(const Position& mark) {
  for (int i = 0; i < 2; ++i) {
    Domain& domain = domains_[i];
    if (mark.told[i] >= domain.told) continue;
    domain.told = mark.told[i];
    if (domain.spool) domain.spool->Truncate(mark.bytes[i]);
  }
}

bool ReceiptRecorder::AddWritten(const HostPath& path, bool user, bool replaced) {
  ReceiptObject object;
  if (!ReceiptObject::Observe(path, &object)) return false;
  object.replaced = replaced;
  Touched(object.path);
  Record(user, object);
  return true;
}

void ReceiptRecorder::ReadPrevious() {
  previousByPath_.clear();
  for (int i = 0; i < 2; ++i) {
    previous_[i].reset();
    previousFiles_[i].reset();
    if (!Receipt::ValidIdentifier(identifier_)) continue;
    HostPath folder = Receipt::Folder(i == 0, /*create=*/false);
    if (folder.empty()) continue;
    // The file stays open: the objects are read from it again when asked for, from the
    // same receipt even once another has taken its name.
    Receipt::File file = Receipt::Open(folder, identifier_);
    auto receipt = std::make_unique<Receipt>();
    const size_t before = previousByPath_.size();
    const auto list = [this, i](const ReceiptObject& object, uint64_t offset, size_t length) {
      previousByPath_.push_back(Listed{PathHash(object.path), offset, static_cast<uint32_t>(length),
                                       static_cast<uint32_t>(i)});
      return true;
    };
    if (!file || !receipt->Scan(file.get(), identifier_, list)) {
      previousByPath_.resize(before);
      continue;
    }
    previous_[i] = std::move(receipt);
    previousFiles_[i] = std::move(file);
  }
  std::sort(previousByPath_.begin(), previousByPath_.end());
  previousByPath_.shrink_to_fit();
}

bool ReceiptRecorder::PreviousObject(const HostPath& path, ReceiptObject* object,
                                     int domain) const {
  const uint64_t hash = PathHash(path);
  auto it = std::lower_bound(previousByPath_.begin(), previousByPath_.end(), Listed{hash, 0, 0, 0});
  std::lock_guard<std::mutex> hold(lock_);
  for (; it != previousByPath_.end() && it->hash == hash; ++it) {
    if (domain >= 0 && it->domain != static_cast<uint32_t>(domain)) continue;
    if (Receipt::ReadObjectAt(previousFiles_[it->domain].get(), it->offset, it->length, object) &&
        object->path == path) {
      return true;
    }
  }
  return false;
}

const Receipt* ReceiptRecorder::Previous(bool user) const { return previous_[user ? 0 : 1].get(); }

bool ReceiptRecorder::ListedAsItIs(const HostPath& path, bool user) const {
  ReceiptObject recorded;
  ReceiptObject seen;
  return PreviousObject(path, &recorded, user ? 0 : 1) && ReceiptObject::Observe(path, &seen) &&
         seen.SameAs(recorded);
}

bool ReceiptRecorder::ChangedSince(const HostPath& path) const {
  ReceiptObject recorded;
  ReceiptObject seen;
  return PreviousObject(path, &recorded) && ReceiptObject::Observe(path, &seen) &&
         !seen.SameAs(recorded);
}

bool ReceiptRecorder::HoldsUsersWork(const HostPath& path) const {
  bool isLink = false;
  bool isFolder = false;
  if (!HasPrevious() || !DescribePath(path, &isLink, &isFolder)) return false;
  if (!OwnedBefore(path)) return true;
  if (!isFolder || isLink) return ChangedSince(path);
  std::vector<FolderEntry> entries;
  ListFolder(path, &entries);
  for (const FolderEntry& inside : entries) {
    if (HoldsUsersWork(inside.path)) return true;
  }
  return false;
}

bool ReceiptRecorder::SaveUsersWork(const HostPath& path, const HostPath& folder, HostPath* copy) {
  const std::string name(path.Name());
  // Enough tries for any folder a user keeps; a name the host refuses (too long) ends
  // them at once.
  constexpr int kMostTries = 100;
  for (int n = 1; n <= kMostTries; ++n) {
    *copy = folder.JoinHost(name + (n == 1 ? ".saved" : ".saved-" + std::to_string(n)));
    if (MoveObjectAs(path, *copy)) return true;
    bool isLink = false;
    bool isFolder = false;
    if (!DescribePath(*copy, &isLink, &isFolder)) break;
  }
  *copy = HostPath();
  return false;
}

void ReceiptRecorder::NoteSaved(SavedCopy saved) {
  std::lock_guard<std::mutex> hold(lock_);
  saved_.push_back(std::move(saved));
}

std::vector<ReceiptRecorder::SavedCopy> ReceiptRecorder::SavedCopies() const {
  std::lock_guard<std::mutex> hold(lock_);
  return saved_;
}

bool ReceiptRecorder::Commit(std::vector<std::string>* problems, std::vector<std::string>* notes,
                             bool complete) {
  written_.clear();
  bool user = CommitDomain(true, problems, notes, complete);
  bool system = CommitDomain(false, problems, notes, complete);
  return user && system;
}

bool ReceiptRecorder::CommitDomain(bool user, std::vector<std::string>* problems,
                                   std::vector<std::string>* notes, bool complete) {
  const Receipt* old = Previous(user);
  Receipt receipt;
  receipt.identifier = identifier_;
  receipt.name = name_;
  // The package is at its new version only once a run installed all of it: after one
  // that was stopped or failed, what is there is (partly) what was there before, and a
  // later run of the same bundle must not take it for installed.
  receipt.version = complete ? version_ : (old != nullptr ? old->version : std::string());
  receipt.installerVersion = Receipt::InstallerVersion();
  receipt.date = Receipt::Now();
  receipt.domain = user ? Receipt::kUser : Receipt::kSystem;
  Domain domain = std::move(domains_[user ? 0 : 1]);
  domains_[user ? 0 : 1] = Domain();
  const bool installedHere = domain.told != 0;
  if (!Receipt::ValidIdentifier(identifier_)) {
    if (!installedHere) return true;
    problems->push_back(identifier_.empty() ? "the bundle has no CFBundleIdentifier"
                                            : "the bundle identifier cannot name a receipt");
    return false;
  }
  HostPath folder = Receipt::Folder(user, /*create=*/false);
  if (!installedHere && old == nullptr) return true;
  // An object told twice (written again by a later item) is listed once, as it is last
  // told. The spooled lines are read back for the hashes of their paths; only those that
  // share a hash are compared whole, so nothing per object stays in memory but the
  // hashes, and only while they are compared. After an earlier run, the paths this run
  // lists are kept as well, for what the old receipt lists.
  std::unordered_set<std::string> listed;
  std::vector<size_t> superseded;  // the lines of earlier tellings, in order
  bool readable = true;
  if (installedHere) {
    std::vector<uint64_t> hashes;
    hashes.reserve(domain.told);
    ReceiptObject object;
    readable = domain.spool->ForEachLine([&](std::string_view line) {
      if (!Receipt::ParseObject(line, &object)) return false;
      hashes.push_back(std::hash<std::string_view>()(object.path.Bytes()));
      if (old != nullptr) listed.insert(object.path.Bytes());
      return true;
    });
    readable = readable && hashes.size() == domain.told;
    // The hashes that stand twice or more, each once.
    std::vector<uint64_t> shared;
    {
      std::vector<uint64_t> sorted = hashes;
      std::sort(sorted.begin(), sorted.end());
      for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i] == sorted[i - 1] && (shared.empty() || shared.back() != sorted[i])) {
          shared.push_back(sorted[i]);
        }
      }
    }
    if (readable && !shared.empty()) {
      std::unordered_map<std::string, size_t> lastTold;
      std::vector<size_t> candidates;
      size_t index = 0;
      readable = domain.spool->ForEachLine([&](std::string_view line) {
        const size_t i = index++;
        if (!std::binary_search(shared.begin(), shared.end(), hashes[i])) return true;
        if (!Receipt::ParseObject(line, &object)) return false;
        candidates.push_back(i);
        lastTold[object.path.Bytes()] = i;
        return true;
      });
      std::unordered_set<size_t> last;
      for (const auto& told : lastTold) last.insert(told.second);
      for (size_t i : candidates) {
        if (last.count(i) == 0) superseded.push_back(i);
      }
    }
  }
  if (!readable) {
    problems->push_back("the objects of this installation could not be read back for its receipt");
    return false;
  }
  if (old != nullptr) {
    // What the old receipt lists and this run did not install stays the package's as
    // long as it is there and the package still has it: kept under replace="never", or
    // not replaced as something failed. What the package no longer has goes.
    std::vector<ReceiptObject> dropped;
    if (!touchedSorted_) {
      std::sort(touched_.begin(), touched_.end());
      touchedSorted_ = true;
    }
    Receipt again;
    const bool read =
        again.Scan(previousFiles_[user ? 0 : 1].get(), identifier_,
                   [&](const ReceiptObject& object, uint64_t, size_t) {
                     if (listed.count(object.path.Bytes()) != 0) return true;
                     if (complete && !std::binary_search(touched_.begin(), touched_.end(),
                                                         PathHash(object.path))) {
                       dropped.push_back(object);
                       return true;
                     }
                     bool isLink = false;
                     bool isFolder = false;
                     if (DescribePath(object.path, &isLink, &isFolder))
                       receipt.objects.push_back(object);
                     return true;
                   });
    if (!read) {
      problems->push_back("the receipt of the earlier installation could not be read again");
      return false;
    }
    ObjectRemoval removal = RemoveObjects(dropped, [this, &listed](const HostPath& path) {
      return OwnedBefore(path) || listed.count(path.Bytes()) != 0;
    });
    for (ReceiptObject& object : removal.left) receipt.objects.push_back(std::move(object));
    if (notes != nullptr) notes->insert(notes->end(), removal.kept.begin(), removal.kept.end());
  }
  if (folder.empty()) folder = Receipt::Folder(user, /*create=*/true);
  std::string problem;
  Receipt::Lines spooled;
  if (installedHere) {
    spooled = [&domain, &superseded](const std::function<void(std::string_view)>& put) {
      size_t index = 0;
      auto next = superseded.begin();
      return domain.spool->ForEachLine([&](std::string_view line) {
        if (next != superseded.end() && *next == index++) {
          ++next;
        } else {
          put(line);
        }
        return true;
      });
    };
  }
  if (receipt.Write(folder, &problem, spooled)) {
    written_.push_back(Receipt::PackageFolder(folder, identifier_));
    return true;
  }
  problems->push_back(problem);
  return false;
}
