// The walk over the sources of a build: it checks what is at a source and everything
// below it (names, links, loops, excludes, readable files and folders) and reads it
// into an item tree as it goes, so that each file is opened once. Every file read is
// handed to TakeFile at once, for the packing threads; DropFiles is called before
// files handed so far go away unpacked (when the walk fails). Not copyable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "builder/CommandLine.h"
#include "files/PathString.h"

class InstallFile;
class InstallItem;

class SourceWalk {
 public:
  explicit SourceWalk(const BuildRequest& request) : request_(request) {}
  SourceWalk(const SourceWalk&) = delete;
  SourceWalk& operator=(const SourceWalk&) = delete;

  std::function<void(InstallFile*)> TakeFile;
  std::function<void()> DropFiles;

  // The folder the output goes into: a source that is it or holds it, through links or
  // not, is refused, for it would pack the build's own work folder.
  void SetOutputFolder(const HostPath& folder);

  // False when the source is or holds the output.
  bool CheckOutside(const SourceRequest& source);
  // Checks path (shown so in messages) and everything below it, and reads it into
  // *node; with a null node it only checks, and files are read into nothing. Links
  // inside are kept as links with keepLinks, else followed. A source whose own name a
  // package cannot hold is checked, but read into no node.
  bool Read(const HostPath& path, const std::string& shown, bool keepLinks,
            std::unique_ptr<InstallItem>* node);
  // Whether a name (as a package stores it) can go into a package.
  bool CheckName(const PathString& stored, const std::string& shown);

  // Why the walk stopped: empty when an interrupt signal stopped it.
  const std::string& Error() const { return error_; }

 private:
  // relative: the path inside the source in the host's bytes, empty for the source
  // itself. listedFile: the folder's listing already says that path is a file (neither
  // a link nor a folder), so it is not looked up again.
  bool Walk(const HostPath& path, const std::string& shown, int depth, const std::string& relative,
            bool keepLinks, std::unique_ptr<InstallItem>* node, bool listedFile = false);
  bool CheckLink(const HostPath& path, const std::string& shown, const std::string& relative);
  bool Excluded(const std::string& relative) const;
  bool FailOutputInside(const std::string& source);
  bool Fail(const std::string& message);
  bool Stop();

  const BuildRequest& request_;
  std::string error_;
  // The folders the walk is inside, by volume and node.
  std::vector<std::pair<uint64_t, uint64_t>> openFolders_;
  // The output's folder and the folders that hold it, by volume and node.
  std::vector<std::pair<uint64_t, uint64_t>> outputFolders_;
};
