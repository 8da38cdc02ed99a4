// The small file operations the steps of a build share: whole files written and copied
// (texts and pictures, which need no sidecar), the bundle's icon, and the host's reason
// for a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/PathString.h"

// path as messages show it: below folder (the one relative paths were taken from), as
// its path from there; elsewhere, whole.
std::string ShownFrom(const HostPath& folder, const HostPath& path);
// Whether something that is not a folder is at path.
bool IsFile(const HostPath& path);
// ": reason" for a message about a failed file operation, when the host gave one.
std::string Cause();
// Writes length bytes as the whole file at path; false, with the host's reason kept,
// when they may not all have reached it.
bool WriteBytes(const HostPath& path, const void* data, size_t length);
// Copies the data fork of a file under a new name.
bool CopyFileBytes(const HostPath& from, const HostPath& to);
// Whether the file at path begins as a PNG picture does.
bool StartsWithPngSignature(const HostPath& path);
// Whether the file at path opens for reading: a pipe or a device does not.
bool OpensForReading(const HostPath& path);
// The width and height a PNG picture's header chunk (IHDR, first after the signature)
// gives, from the picture's first bytes; false when they do not begin so.
bool PngHeaderSize(std::string_view head, uint32_t* width, uint32_t* height);
// The same for the PNG file at path.
bool ReadPngSize(const HostPath& path, uint32_t* width, uint32_t* height);
// The bundle's icon as Resources/installer.icns holds it: the icon family at path as it
// is, or the PNG picture at path made the family of its one size. False, with the reason
// in *why (to follow the file's name), for a file that cannot be read or is too large,
// is neither, or is a PNG of a size no family has an entry for.
bool ReadIconFamily(const HostPath& path, std::string* family, std::string* why);
