// What one installation of a package put down, gathered as it runs and kept in the
// package's receipts (Receipt.h) at its end: the engine tells it each object it
// completed and the place of every node it was given, and whoever writes objects for
// the package beside the engine (menu entries, icons, command links) tells it of those.
// One receipt per domain: the objects of items for the current user go into the
// user's, all others into the system's. The objects told go to the disk as they are
// told, each as its line of the receipt, into an unseen file in the domain's receipts
// folder (files/SpoolFile.h), so that a run of any number of objects holds none of them
// in memory. Not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/SpoolFile.h"
#include "install/Receipt.h"

class ReceiptRecorder {
 public:
  // The package as its receipts name it.
  ReceiptRecorder(std::string identifier, std::string name, std::string version);
  ReceiptRecorder(const ReceiptRecorder&) = delete;
  ReceiptRecorder& operator=(const ReceiptRecorder&) = delete;

  const std::string& Identifier() const { return identifier_; }

  // Reads the receipts this package has already (the user's and the system's), which
  // an installation consults and Commit updates.
  void ReadPrevious();
  // The receipt of an earlier installation in the user's domain or the system's, or
  // null; its objects are not held (they stay in the receipt's file, read when asked
  // for), so its objects are empty.
  const Receipt* Previous(bool user) const;
  // Whether an earlier installation of the package installed the object at path.
  bool OwnedBefore(const HostPath& path) const {
    ReceiptObject object;
    return PreviousObject(path, &object);
  }
  bool HasPrevious() const { return !previousByPath_.empty(); }
  // Whether the object at path, which an earlier installation put there, is no longer
  // as that installation recorded it (kind, mode, size, hashes, a link's text): the
  // user's work now. False when nothing is there or no receipt lists it.
  bool ChangedSince(const HostPath& path) const;
  // Whether the earlier receipt of the user's domain (or the system's) lists the object
  // at path as it is now.
  bool ListedAsItIs(const HostPath& path, bool user) const;
  // Whether the object at path (a link itself, never followed) holds the user's work
  // after an earlier installation: that installation did not put it there, it changed
  // since, or it is the package's folder and something in it is so. False when there
  // is no earlier receipt or nothing is at path.
  bool HoldsUsersWork(const HostPath& path) const;
  // The package's object is to take the name of the user's work at path: moves that
  // into folder (path's own, or the folder replacing it) as NAME.saved, or NAME.saved-2
  // and on where that is taken, a link itself, never followed; copy is set to where it
  // went. False when it could not be moved; nothing changed then. The copy is no object
  // of the package: its receipt does not list it.
  static bool SaveUsersWork(const HostPath& path, const HostPath& folder, HostPath* copy);
  // A copy saved so, once the package's object is in its place; both as the user sees
  // them. Any thread.
  struct SavedCopy {
    HostPath original;
    HostPath copy;
  };
  void NoteSaved(SavedCopy saved);
  std::vector<SavedCopy> SavedCopies() const;

  // The engine: the objects told from now on belong to an item of the user's domain
  // (true) or of another.
  void BeginItem(bool user) { user_ = user; }
  // The engine: an object it put in its place, as it put it there.
  void Installed(ReceiptObject object);
  // The engine: the place of a node of the package, whatever became of it. Kept only
  // when an earlier receipt was read, the one thing it is compared with.
  void Touched(const HostPath& path);
  // The engine: how far the recording is, and dropping what was recorded after such a
  // point (what was put into a folder that is then given up).
  struct Position {
    uint64_t bytes[2] = {0, 0};  // of the user's spool, the system's
    size_t told[2] = {0, 0};
  };
  Position Mark() const;
  void DropSince(const Position& mark);

  // The package also wrote the object at path (for the user's domain or the
  // system's), replacing one that was there when replaced is set: it is read as it is
  // now, never through a link. False when nothing can be read there.
  bool AddWritten(const HostPath& path, bool user, bool replaced);

  // Writes the receipts: in each domain this run installed anything in, or that has a
  // receipt of the package already, the objects of this run and those of the old
  // receipt that are still there and that this run was given a node for (kept, or not
  // replaced as something failed). What the old receipt lists and the package no
  // longer has is removed when it is unchanged (a line in notes for what is kept), after
  // a complete run only: a run in which something failed may not have been given the
  // places of the nodes it could not reach, and keeps them all. False when a receipt
  // could not be written; each reason is added to problems. Once per run: the recorded
  // objects move into the receipts.
  bool Commit(std::vector<std::string>* problems, std::vector<std::string>* notes = nullptr,
              bool complete = true);
  // The package folders (RECEIPTS/IDENTIFIER) the last Commit wrote a receipt into.
  const std::vector<HostPath>& Written() const { return written_; }

 private:
  // What one domain's receipt gets from this run.
  struct Domain {
    std::unique_ptr<SpoolFile> spool;  // made with the first object
    size_t told = 0;
  };
  void Record(bool user, const ReceiptObject& object);
  bool CommitDomain(bool user, std::vector<std::string>* problems, std::vector<std::string>* notes,
                    bool complete);

  std::string identifier_;
  std::string name_;
  std::string version_;
  bool user_ = true;
  Domain domains_[2];  // the user's, the system's
  // The object an earlier receipt lists at path (the user's first; with domain 0 or 1,
  // only that one's); false when none does.
  bool PreviousObject(const HostPath& path, ReceiptObject* object, int domain = -1) const;

  // The hashes of the places touched, sorted once the run is over: what the old receipt
  // lists is compared with them only to keep it, so that two paths of one hash, at
  // worst, keep an object listed that would have been removed.
  std::vector<uint64_t> touched_;
  bool touchedSorted_ = false;
  std::unique_ptr<Receipt> previous_[2];  // the user's, the system's, without their objects
  Receipt::File previousFiles_[2];
  // Where each object of previous_ is in its file, by the hash of its path: 24 bytes an
  // object, where the objects themselves held 30 MB at 100 000 (and their paths again
  // as much in the sets and maps that found them).
  struct Listed {
    uint64_t hash;
    uint64_t offset;
    uint32_t length;
    uint32_t domain;  // 0: the user's, 1: the system's
    bool operator<(const Listed& other) const {
      if (hash != other.hash) return hash < other.hash;
      return domain != other.domain ? domain < other.domain : offset < other.offset;
    }
  };
  std::vector<Listed> previousByPath_;
  // The files of previous_ are read from any thread one object at a time; the copies
  // saved are added from any thread.
  mutable std::mutex lock_;
  std::vector<SavedCopy> saved_;
  std::vector<HostPath> written_;
};
