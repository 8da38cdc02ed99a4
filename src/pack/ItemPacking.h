// The building side of the item classes: reading a file, folder or link from disk into a
// node, and writing a file's forks as payload files.
#pragma once

#include "files/PathString.h"

class InstallFile;
class InstallFolder;
class InstallLink;
class PayloadArchiveWriter;

// Source path, name, Finder information, mode, date and the sizes of both forks from the
// file at path; each non-empty fork draws a payload name (data fork first). False when
// nothing can be read there.
bool ReadFileFromDisk(const HostPath& path, InstallFile* file);
// Name, Finder flags, mode and date of the folder at path; its entries are the source
// walk's to list. False when nothing can be read there.
bool ReadFolderFromDisk(const HostPath& path, InstallFolder* folder);
// Name, link text and date of the link at path. False when path is no link or its text
// cannot be written in Mac OS Roman.
bool ReadLinkFromDisk(const HostPath& path, InstallLink* link);

enum class PackOutcome {
  kPacked,
  // The source changed while a fork was read (it grew, shrank, was written or replaced),
  // or a fork that was empty when the file was read is not any more: the payload would
  // hold no one state of the file. Its payload file is removed.
  kSourceChanged,
  kFailed,  // a fork could not be read or its payload written
};

// Writes the payloads of both forks of file, read from its source, as payload files into
// resourcesFolder, or, with archive, into their entries of it (any payload that does
// not come whole then fails the archive).
PackOutcome PackFilePayloads(const InstallFile& file, const HostPath& resourcesFolder,
                             PayloadArchiveWriter* archive = nullptr);
