/*
 * Decides whether payloads go out as separate files or into one archive, and runs the pool and
 * archive writer that do it. Add holds files in waiting_ until the form is settled, by request or
 * by their number, and Start then hands them over in the order they came.
 */
#include "pack/PayloadPacker.h"

#include <utility>

#include "install/PayloadArchive.h"
#include "pack/PackMonitor.h"

PayloadPacker::PayloadPacker(const HostPath& folder, int threads, Form form, PackingPool::Done done)
    : folder_(folder), threads_(threads), form_(form), done_(std::move(done)) {}

PayloadPacker::~PayloadPacker() {
  // The pool goes first: its threads write into the archive.
  pool_.reset();
  archive_.reset();
}

bool PayloadPacker::Start(bool archived) {
  if (archived) {
    archive_ = std::make_unique<PayloadArchiveWriter>();
    if (!archive_->Create(folder_.JoinMacRoman(PayloadArchive::kFileName))) return false;
  }
  pool_ = std::make_unique<PackingPool>(folder_, threads_, done_, archive_.get());
  for (InstallFile* file : waiting_) pool_->Add(file);
  std::vector<InstallFile*>().swap(waiting_);
  return true;
}

void PayloadPacker::Add(InstallFile* file) {
  if (pool_) {
    pool_->Add(file);
    return;
  }
  if (startFailed_) return;
  waiting_.push_back(file);
  if (form_ == Form::kFiles) {
    startFailed_ = !Start(false);
  } else if (form_ == Form::kArchive || waiting_.size() > kArchiveFromFiles) {
    startFailed_ = !Start(true);
  }
}

bool PayloadPacker::Finish() {
  // There is no pool yet when too few files came to choose an archive, or none at all; what waits
  // is then packed here, as separate files unless the archive was asked for.
  if (startFailed_ || (!pool_ && !Start(form_ == Form::kArchive))) return false;
  bool packed = pool_->Finish();
  pool_.reset();
  // When packing failed, the archive is left without its index and tail.
  if (!archive_ || !packed) return packed;
  uint64_t count = 0;
  std::string fileHash;
  if (!archive_->Finish(&count, &indexHash_, &fileHash)) return false;
  ReportPackedFile(archive_->Path(), fileHash);
  return true;
}
