#include "builder/BundleBuilder.h"

#include <memory>
#include <thread>
#include <vector>

#include "builder/BuildFiles.h"
#include "builder/BuildProgress.h"
#include "builder/BuildWarnings.h"
#include "builder/BuildWorkFolder.h"
#include "builder/BundleSeal.h"
#include "builder/HostText.h"
#include "builder/Placement.h"
#include "builder/RequestCheck.h"
#include "builder/ResourceStaging.h"
#include "files/FileError.h"
#include "files/TreeCommit.h"
#include "install/InstallFile.h"
#include "pack/BlockDeflate.h"
#include "pack/PackMonitor.h"
#include "package/PageSteps.h"
#include "platform/system/Interrupts.h"
#include "platform/system/Processes.h"

namespace {

void CountPayloads(const InstallItem& node, int* files, int* payloads, uint64_t* bytes) {
  for (const auto& child : node.Children()) {
    if (child->kind == InstallItem::kFile) {
      const auto& file = static_cast<const InstallFile&>(*child);
      ++*files;
      *bytes += static_cast<uint64_t>(file.PackingSize());
      *payloads += (file.hasData ? 1 : 0) + (file.hasResource ? 1 : 0);
    } else {
      CountPayloads(*child, files, payloads, bytes);
    }
  }
}

}  // namespace

BundleBuilder::BundleBuilder(const BuildRequest& request, FILE* progress)
    : request_(request), progressOut_(progress), walk_(request) {
  walk_.TakeFile = [this](InstallFile* file) {
    if (pool_) pool_->Add(file);
  };
  walk_.DropFiles = [this] { StopPacking(); };
}

BundleBuilder::~BundleBuilder() {
  StopPacking();
  JoinFlushes();
  SetPackedFileCallback(nullptr, nullptr);
  SetPackChunkCallback(nullptr, nullptr);
}

bool BundleBuilder::Fail(const std::string& message) {
  // Nothing more is packed for a build that fails, and the files being packed are
  // done with before the nodes they are read into can go away.
  StopPacking();
  // Names may hold control characters; the message stays one line.
  if (error_.empty()) error_ = OneLine(message);
  return false;
}

bool BundleBuilder::FailStep(const std::string& error) {
  if (error.empty() && Interrupted()) return false;
  return Fail(error);
}

void BundleBuilder::StopPacking() { pool_.reset(); }

bool BundleBuilder::FinishPacking() {
  bool packed = !pool_ || pool_->Finish();
  if (pool_ && pool_->Archived()) {
    package_.archivedPayloads = true;
    package_.payloadIndexHash = pool_->IndexHash();
  }
  pool_.reset();
  return packed;
}

bool BundleBuilder::MakeStaging() {
  // Beside the output, like the bundle itself: the temporary folder may be small or
  // full, and the output's disk is the one that must have room.
  ClearLastFileError();
  if (!workFolder_.Make(request_.output)) {
    return Fail("cannot make a working folder in " + Shown(request_.output.Parent()) + Cause());
  }
  jobs_ = PackingPool::Threads(request_.jobs);
  // A large fork is compressed on as many threads as the build has.
  SetBlockDeflateThreads(jobs_);
  pool_ = std::make_unique<PayloadPacker>(
      workFolder_.Packed(), jobs_, request_.payloadForm,
      [this](const InstallFile& file, PackOutcome outcome) { NotePacked(file, outcome); });
  return true;
}

void BundleBuilder::StartProgress() {
  if (progressOut_ == nullptr || request_.quiet) return;
  std::lock_guard<std::mutex> lock(progressLock_);
  progress_ = std::make_unique<BuildProgress>(progressOut_, fileCount_, totalBytes_);
  progress_->AddBytes(bytesEarly_);
  for (const InstallFile* file : packedEarly_) progress_->FileDone(Shown(file->SourcePath()));
  packedEarly_.clear();
}

std::string BundleBuilder::Shown(const HostPath& path) const {
  return ShownFrom(request_.currentFolder, path);
}

bool BundleBuilder::Run() {
  std::string error;
  if (!CheckRequest(request_, walk_, desktopStaging_, &installer_, &error)) return FailStep(error);
  packError_.clear();
  packFailed_ = false;
  writtenHashes_.clear();
  SetPackChunkCallback(&BundleBuilder::OnChunk, this);
  SetPackedFileCallback(&BundleBuilder::OnPackedFile, this);
  struct Unwatch {
    ~Unwatch() {
      SetPackedFileCallback(nullptr, nullptr);
      SetPackChunkCallback(nullptr, nullptr);
    }
  } unwatch;
  // The payloads are packed as the files are read, on the build's threads.
  if (!MakeStaging() || !Gather()) return false;
  std::string desktopError;
  if (!desktopStaging_.Stage(request_, package_.Items(), BundleIdentifierOf(request_),
                             &package_.desktop, &desktopError)) {
    return Fail(desktopError);
  }
  ApplySettings();
  warnings_ = BuildWarnings(request_, package_);
  if (!StageResources(request_, desktopStaging_, workFolder_.Path(), &error)) return Fail(error);
  if (Interrupted()) return false;
  ClearLastFileError();
  StartProgress();
  // The payloads are still being packed: the bundle is begun meanwhile, and the packing
  // is waited for where the payloads are moved into it (PayloadsPacked).
  BuildSettings build;
  build.resourcesSource = workFolder_.Path();
  build.packedResources = workFolder_.Packed();
  build.jobs = request_.jobs;
  build.workFolderProcess = platform::system::CurrentProcessId();
  ClearLastFileError();
  bool built = BuildBundle(request_.output, build);
  // A bundle given up before its payloads were moved in stops the packing threads
  // before their folder goes, and its flushes before it goes.
  StopPacking();
  JoinFlushes();
  if (progress_) progress_->Finish();
  progress_.reset();
  workFolder_.Remove();
  if (Interrupted()) return false;
  if (!built) return Fail("could not write " + request_.outputShown + Cause());
  return true;
}

bool BundleBuilder::Interrupted() {
  if (platform::system::InterruptSignal() == 0) return false;
  interrupted_ = true;
  return !Fail("interrupted; " + request_.outputShown + " was left as it was");
}

bool BundleBuilder::OnChunk(long bytes, void* context) {
  auto* self = static_cast<BundleBuilder*>(context);
  if (self->progressOut_ != nullptr && !self->request_.quiet) {
    std::lock_guard<std::mutex> lock(self->progressLock_);
    if (self->progress_) {
      self->progress_->AddBytes(static_cast<uint64_t>(bytes));
    } else {
      self->bytesEarly_ += static_cast<uint64_t>(bytes);
    }
  }
  return platform::system::InterruptSignal() == 0;
}

bool BundleBuilder::Gather() {
  // Every source is checked and read before any is placed, so that a fault inside a
  // source is told before a clash between two of them, whichever comes first.
  std::vector<std::unique_ptr<InstallItem>> read;
  for (const ItemRequest& request : request_.items) {
    for (const SourceRequest& source : request.sources) {
      std::unique_ptr<InstallItem> node;
      if (!walk_.CheckOutside(source) ||
          !walk_.Read(source.path, source.shown, !request_.followLinks, &node) ||
          (source.installName.empty() &&
           !walk_.CheckName(GetLastComponent(source.path, false), source.shown))) {
        return FailStep(walk_.Error());
      }
      read.push_back(std::move(node));
    }
  }
  // The nodes not placed yet are read by the packing threads until Fail stops them.
  std::string error;
  if (!PlaceSources(request_, &read, &package_, &error)) return Fail(error);
  fileCount_ = 0;
  payloadCount_ = 0;
  totalBytes_ = 0;
  for (const auto& item : package_.Items())
    CountPayloads(*item, &fileCount_, &payloadCount_, &totalBytes_);
  return true;
}

void BundleBuilder::ApplySettings() {
  package_.settings.steps = request_.steps;
  if (!request_.stepsGiven) {
    package_.settings.steps = kStepInstall | kStepFinish;
    if (!request_.readme.empty()) package_.settings.steps |= kStepReadMe;
    if (!request_.license.empty()) package_.settings.steps |= kStepLicense;
  }
  package_.settings.min_os_version = request_.minOsVersion;
  package_.settings.silent = request_.silent;
  package_.settings.run_end_script = request_.runEndScript;
}

bool BundleBuilder::MakeBundleFolders(const HostPath& contentsFolder) {
  if (!PackageWriter::MakeBundleFolders(contentsFolder) || Interrupted()) {
    return false;
  }
  std::string error;
  ClearLastFileError();
  if (!SealBundle(contentsFolder, request_.signingKey, &error, &writtenHashes_, jobs_)) {
    return Fail(request_.outputShown + ": " + error);
  }
  // Done before the bundle is flushed whole and put in place, under these paths.
  JoinFlushes();
  return true;
}

bool BundleBuilder::WriteInfoPlist(const HostPath& contentsFolder) {
  std::string error;
  return WriteBundleInfo(request_, installer_, contentsFolder, &error) || Fail(error);
}

bool BundleBuilder::FillMacOSFolder(const HostPath& macosFolder) {
  std::string error;
  if (!::FillMacOSFolder(request_, installer_, macosFolder, &error)) return Fail(error);
  const HostPath contents = macosFolder.Parent();
  FlushEarly({macosFolder, contents.JoinMacRoman("Frameworks"), contents.JoinMacRoman("PlugIns")});
  return true;
}

bool BundleBuilder::PayloadsPacked() {
  packFailed_ = !FinishPacking();
  return !Interrupted();
}

void BundleBuilder::FlushEarly(std::vector<HostPath> folders) {
  flushes_.emplace_back([folders = std::move(folders)] {
    for (const HostPath& folder : folders) {
      if (IsFolderPath(folder)) FlushTree(folder);
    }
  });
}

void BundleBuilder::JoinFlushes() {
  for (std::thread& flush : flushes_) flush.join();
  flushes_.clear();
}

bool BundleBuilder::CopyResources(const HostPath& resourcesFolder) {
  if (!packFailed_) FlushEarly({resourcesFolder});
  if (!PackageWriter::CopyResources(resourcesFolder)) {
    return Fail(request_.outputShown +
                ": could not copy the language folders and the icon into Contents/Resources" +
                Cause());
  }
  ClearLastFileError();
  if (!WritePackage(package_, resourcesFolder, Settings()) || packFailed_) {
    if (Interrupted()) return false;
    return Fail(packError_.empty()
                    ? request_.outputShown + ": could not write Contents/Resources/installer.dat" +
                          Cause()
                    : packError_);
  }
  if (Interrupted()) return false;
  std::string error;
  if (!CopyTexts(request_, resourcesFolder, &error)) return Fail(error);
  return true;
}

void BundleBuilder::OnPackedFile(const HostPath& path, const std::string& hash, void* context) {
  auto* self = static_cast<BundleBuilder*>(context);
  // Every payload is written into the Resources folder that the bundle takes whole.
  if (!(path.Parent() == self->workFolder_.Packed())) return;
  std::lock_guard<std::mutex> lock(self->writtenLock_);
  self->writtenHashes_["Resources/" + std::string(path.Name())] = hash;
}

void BundleBuilder::NotePacked(const InstallFile& file, PackOutcome outcome) {
  std::lock_guard<std::mutex> lock(progressLock_);
  if (outcome == PackOutcome::kSourceChanged && packError_.empty()) {
    packError_ = Shown(file.SourcePath()) + " changed while it was read";
  } else if (outcome == PackOutcome::kFailed && packError_.empty()) {
    std::string cause = LastFileErrorText();
    packError_ = request_.outputShown + ": could not pack " + Shown(file.SourcePath()) +
                 (cause.empty() ? std::string() : " (" + cause + ")");
  }
  ClearLastFileError();
  if (progress_) {
    progress_->FileDone(Shown(file.SourcePath()));
  } else if (progressOut_ != nullptr && !request_.quiet) {
    packedEarly_.push_back(&file);
  }
}
