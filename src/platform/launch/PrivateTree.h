// Folders that only this user may enter, and the trees written into them: every name is
// taken relative to a folder already open, and no symbolic link is ever followed, so
// that whatever else is on the disk cannot redirect a write or a removal.
#pragma once

#include <string>

namespace platform::launch {

// Opens the folder at path, only when it is a real folder (not a link) owned by this
// user and closed to everyone else (mode 0700). The descriptor, or -1.
int OpenPrivateFolder(const std::string& path);

// Makes a new private folder (mode 0700, a fresh random name from prefix) inside the
// first usable of XDG_RUNTIME_DIR, TMPDIR and /tmp (of TMPDIR and /tmp alone with
// skipRuntime), or inside parent when given. Its path in *path; false with the host's
// reason in *error.
bool MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string* path,
                       std::string* error, bool skipRuntime = false);

// The run folders of single files: the private folders their launchers unpack into,
// named NAME.SUFFIX (NAME of letters, digits, '.', '-' and '_'; SUFFIX of 6 to 10
// letters and digits, as mktemp and mkdtemp make them). A launcher marks its own as in
// use (a file in it, held with flock) for as long as it or any program it starts lives,
// so that one killed (SIGKILL) leaves a folder that a later start can tell as stale.

// Marks the open run folder as in use: the descriptor of the mark, which programs this
// process starts inherit (it is not closed on exec); -1 when it cannot be made.
int MarkRunFolderInUse(int folder);
bool IsRunFolderName(const std::string& name);
// Removes the stale run folders in the folder at base: entries of a run folder's name
// that are real folders (a link is never followed nor removed), owned by this user and
// closed to everyone else, holding a mark that no process holds; never the one named
// except, and never one without a mark. The number removed.
int SweepStaleRunFolders(const std::string& base, const std::string& except);

// The bytes an unprivileged user may still write on the file system of the open folder;
// false when it cannot be told.
bool FreeRoom(int folder, unsigned long long* bytes);

// Opens the folder at path, made (mode 0755 less the umask) when it does not exist. It
// must be a real folder; -1 with the reason in *error.
int OpenOrMakeFolder(const std::string& path, std::string* error);

// Makes the folder relative (components joined with '/') inside root, its parents
// already there. A folder already there counts as made; *made (when given) tells
// whether this call made it.
bool MakeFolderAt(int root, const std::string& relative, std::string* error, bool* made = nullptr);

// Creates the new file relative inside root (never over anything there), mode 0755 when
// executable else 0644, both less the umask. The descriptor to write, or -1.
int CreateFileAt(int root, const std::string& relative, bool executable, std::string* error);

// Writes all of data; closing reports what the disk said.
bool WriteAll(int fd, const void* data, size_t size, std::string* error);
bool CloseWritten(int fd, std::string* error);

// Removes the tree at path, links as links. True when nothing is left there.
bool RemoveTree(const std::string& path);

// Reads up to size bytes at offset; the number read, or -1.
long long ReadAt(int fd, void* data, size_t size, unsigned long long offset);
// Opens a file to read, or -1; its size in *size.
int OpenToRead(const std::string& path, unsigned long long* size, std::string* error);
void CloseFile(int fd);

}  // namespace platform::launch
