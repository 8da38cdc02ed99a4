/*
 * Converts program paths to host paths and back, cuts and joins them as text, and passes disk work
 * on to platform::fs. A PathString that is to reach the disk goes through PathToHostPath, then to
 * the HostPath form of the same operation, which turns away a path that is not absolute. The text
 * operations choose their separator with GetPathStyle. The folder scan is the one state kept
 * between calls: BeginFolderScan gives the first entry, NextFolderEntry the others, and
 * EndFolderScan closes it.
 */
#include "files/PathString.h"

#include <cstring>

#include "files/DeleteTree.h"
#include "platform/bundle/MainBundle.h"
#include "platform/fs/Catalog.h"
#include "platform/fs/CatalogIterator.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/Replacement.h"

namespace fs = platform::fs;

namespace {

bool IsEndSeparator(char c) { return c == '/' || c == '\\'; }

// The last component of a path as text alone, in the path's own style.
PathString TextLastComponent(const PathString& p) {
  // "Disk:Folder:" loses its last ':', and what follows the ':' at 4 is "Folder"; "Disk:" has no
  // other ':' and gives "Disk".
  if (GetPathStyle(p) == kCFURLHFSPathStyle) {
    size_t end = p.size();
    while (end > 0 && p[end - 1] == ':') --end;
    if (end == 0) return PathString();
    size_t colon = p.rfind(':', end - 1);
    return colon == PathString::npos ? p.substr(0, end) : p.substr(colon + 1, end - colon - 1);
  }
  size_t end = p.size();
  while (end > 0 && IsEndSeparator(p[end - 1])) --end;
  // Only separators: the root is its own last component. Empty paths are answered by the caller
  // before this point.
  if (end == 0) return "/";
  size_t slash = p.rfind('/', end - 1);
  return slash == PathString::npos ? p.substr(0, end) : p.substr(slash + 1, end - slash - 1);
}

// Where the extension of a last component starts (its '.'), or npos: a name's only
// leading dot and a dot at its very end do not make an extension.
size_t ExtensionDot(const PathString& name) {
  size_t dot = name.rfind('.');
  // "a.tar.gz" gives 5, the last dot; ".profile" and "name." give npos.
  if (dot == PathString::npos || dot == 0 || dot + 1 == name.size()) return PathString::npos;
  return dot;
}

// The process-wide folder scan.
struct FolderScan {
  fs::CatalogIterator entries;
  HostPath folder;
  bool open = false;
};

// Made at the first call and never deleted, so it stays usable even by code that runs while the
// process exits.
FolderScan& Scan() {
  static auto* scan = new FolderScan;
  return *scan;
}

}  // namespace

CFURLPathStyle GetPathStyle(const PathString& p) {
  // "Disk:Folder" is HFS; "Disk:a/b" and a bare "name" are POSIX, since one '/' or the lack of a
  // ':' decides it.
  if (!p.empty() && p.find(':') != PathString::npos && p.find('/') == PathString::npos) {
    return kCFURLHFSPathStyle;
  }
  return kCFURLPOSIXPathStyle;
}

bool IsRelativePath(const PathString& p) {
  // An empty path and one led by '\' are not relative, so neither is ever put under the bundle
  // folder. An HFS path counts as full.
  return !p.empty() && p[0] != '/' && p[0] != '\\' && GetPathStyle(p) != kCFURLHFSPathStyle;
}

void AddTrailingSlash(PathString& p) {
  // An empty path must stay empty: a '/' added to it would name the root.
  if (p.empty()) return;
  while (!p.empty() && IsEndSeparator(p.back())) p.pop_back();
  p.push_back('/');
}

PathString MakeAbsolutePath(const PathString& p) {
  // Only for text: what reaches the disk goes through PathToHostPath, which keeps the
  // bundle folder in the host's bytes.
  if (!IsRelativePath(p)) return p;
  // The bundle path already ends in '/'. If it is empty, p comes back still relative.
  return GetBundleFolderPath() + p;
}

HostPath GetBundleFolderHostPath() {
  std::string host = platform::bundle::MainBundlePath();
  if (host.empty()) return HostPath();
  fs::CatalogInfo info;
  // Only a bundle path that is itself a link is resolved; when that fails, the path through the
  // link is kept.
  if (fs::GetCatalogInfo(host, &info) == noErr && info.kind == fs::ObjectKind::kLink) {
    std::string resolved;
    if (fs::CanonicalPath(host, &resolved) == noErr) host = resolved;
  }
  return HostPath(std::move(host));
}

PathString GetBundleFolderPath() { return PathFromHostPath(GetBundleFolderHostPath(), true); }

// Builds the result in a copy, so out may be the same string as base. "/a//" and "b" give "/a/b";
// a null name counts as empty and gives "/a/"; an empty base gives the name alone.
bool JoinPath(PathString& out, const char* name, const PathString& base) {
  PathString b = MakeAbsolutePath(base);
  const char* n = name == nullptr ? "" : name;
  if (b.empty()) {
    out = n;
    return true;
  }
  AddTrailingSlash(b);
  b += n;
  out = std::move(b);
  return true;
}

PathString GetParentPath(const PathString& p, bool withSlash) {
  if (p.empty()) return PathString();
  PathString parent;
  if (GetPathStyle(p) == kCFURLHFSPathStyle) {
    size_t end = p.size();
    while (end > 0 && p[end - 1] == ':') --end;
    size_t colon = end == 0 ? PathString::npos : p.rfind(':', end - 1);
    // The parent of a volume's root is that root; it keeps its ':' to stay HFS form.
    parent = colon == PathString::npos ? p.substr(0, end) + ":" : p.substr(0, colon);
    // "Disk:Folder" is cut to "Disk", which GetPathStyle would take for a POSIX name, so the ':'
    // goes back on. "Disk:A:B" becomes "Disk:A" and needs none.
    if (parent.find(':') == PathString::npos) parent += ':';
  } else {
    size_t end = p.size();
    while (end > 0 && IsEndSeparator(p[end - 1])) --end;
    size_t slash = end == 0 ? PathString::npos : p.rfind('/', end - 1);
    if (end == 0) {
      parent = "/";
    } else if (slash == PathString::npos) {
      // A lone name lies in the bundle folder, and "." is relative, so PathToHostPath later leads
      // there.
      parent = ".";
    } else {
      // Drops the whole run of slashes before the name: "/a//b" gives "/a", and "//a" cuts to
      // nothing and gives "/".
      size_t cut = slash;
      while (cut > 0 && p[cut - 1] == '/') --cut;
      parent = cut == 0 ? "/" : p.substr(0, cut);
    }
  }
  if (withSlash) AddTrailingSlash(parent);
  return parent;
}

PathString GetLastComponent(const PathString& p, bool withoutExtension) {
  if (p.empty()) return PathString();
  // The extension goes from the text first, so the disk is then asked about the shortened path:
  // "/a/read.txt" becomes "/a/read" and gives "read", whether or not such an object exists.
  if (withoutExtension) {
    PathString copy = p;
    ReplaceExtension(copy, "");
    return GetLastComponent(copy, false);
  }
  HostPath host;
  fs::CatalogInfo info;
  // An existing object gives its name by way of the host path, which also resolves "." and "..";
  // otherwise the text has to do.
  if (PathToHostPath(p, &host) && fs::GetCatalogInfo(host.Bytes(), &info) == noErr) {
    return GetLastComponent(host, false);
  }
  return TextLastComponent(p);
}

PathString GetLastComponent(const HostPath& p, bool withoutExtension) {
  if (p.empty()) return PathString();
  // The name as the catalog holds it; "." and ".." stand for a real name.
  std::string_view base = p.Name();
  // Declared out here because base may point into it until the name has been converted.
  std::string resolved;
  if ((base == "." || base == "..") && fs::CanonicalPath(p.Bytes(), &resolved) == noErr) {
    base = fs::HostBaseName(resolved);
  }
  PathString name;
  fs::FromHostPath(base, &name);
  if (withoutExtension) {
    size_t dot = ExtensionDot(name);
    if (dot != PathString::npos) name.resize(dot);
  }
  return name;
}

// Takes the last dot wherever it stands, unlike ExtensionDot: ".profile" gives "profile", and
// "name." gives an empty extension, or "." with withDot.
PathString GetExtension(const PathString& p, bool withDot) {
  PathString name = GetLastComponent(p, false);
  size_t dot = name.rfind('.');
  if (dot == PathString::npos) return PathString();
  return name.substr(withDot ? dot : dot + 1);
}

// Looks for the dot in the last component only, so "/a.b/c" keeps its folder name. The suffix
// brings its own dot: "/a/read.txt" with ".bak" is cut to "/a/read" and becomes "/a/read.bak".
// Separators at the end are dropped, and a null suffix just removes the extension.
void ReplaceExtension(PathString& p, const char* suffix) {
  bool hfs = GetPathStyle(p) == kCFURLHFSPathStyle;
  char separator = hfs ? ':' : '/';
  size_t end = p.size();
  while (end > 0 && (hfs ? p[end - 1] == ':' : IsEndSeparator(p[end - 1]))) --end;
  // Without the test for 0, end - 1 would wrap round to npos and rfind would search the whole
  // string.
  size_t start = end == 0 ? PathString::npos : p.rfind(separator, end - 1);
  start = start == PathString::npos ? 0 : start + 1;
  PathString name = p.substr(start, end - start);
  size_t dot = ExtensionDot(name);
  if (dot != PathString::npos) end = start + dot;
  p.resize(end);
  while (!p.empty() && p.back() == '/') p.pop_back();
  if (suffix != nullptr) p += suffix;
}

bool PathToHostPath(const PathString& p, HostPath* host) {
  *host = HostPath();
  if (p.empty()) return false;
  std::string converted;
  bool ok;
  if (GetPathStyle(p) == kCFURLHFSPathStyle) {
    ok = fs::HfsToHostPath(p, &converted);
  } else {
    ok = fs::ToHostPath(p, &converted);
  }
  if (!ok || converted.empty()) return false;
  HostPath result(std::move(converted));
  // The test is on p, not on the converted text. With the bundle at "/Apps/X.app", "Resources/a"
  // becomes "/Apps/X.app/Resources/a".
  if (IsRelativePath(p)) {
    // The bundle folder as the host names it, with only the relative part converted.
    HostPath bundle = GetBundleFolderHostPath();
    // With no bundle folder there is nothing to hang a relative path on, so it fails here.
    if (bundle.empty()) return false;
    result = bundle.JoinHost(result.Bytes());
  }
  // Only an absolute host path names what the program meant: anything else (a path
  // led by '\') would depend on the working folder.
  if (!result.IsAbsolute()) return false;
  *host = std::move(result);
  return true;
}

PathString PathFromHostPath(const HostPath& host, bool isFolder) {
  PathString out;
  if (!fs::FromHostPath(host.Bytes(), &out)) return PathString();
  if (isFolder) AddTrailingSlash(out);
  return out;
}

CFURLRef PathToURL(const PathString& p) {
  HostPath host;
  if (!PathToHostPath(p, &host)) return nullptr;
  return PathToURL(host);
}

// Does not ask the disk: the object need not exist, and isFolder keeps its default false even for
// a folder.
CFURLRef PathToURL(const HostPath& p) {
  if (!p.IsAbsolute()) return nullptr;
  auto url = std::make_shared<FileURL>();
  url->hostPath = p;
  return url;
}

bool PathExists(const PathString& p) {
  HostPath host;
  return PathToHostPath(p, &host) && PathExists(host);
}

// GetCatalogInfo tells of a link itself, so a link whose target is gone still exists here. A
// refused lookup gives false as well; PathHidden tells the two apart.
bool PathExists(const HostPath& p) {
  fs::CatalogInfo info;
  return p.IsAbsolute() && fs::GetCatalogInfo(p.Bytes(), &info) == noErr;
}

bool IsFolderPath(const PathString& p) {
  HostPath host;
  return PathToHostPath(p, &host) && IsFolderPath(host);
}

// GetTargetInfo follows links, so a link to a folder is a folder here, and a link that leads
// nowhere is not.
bool IsFolderPath(const HostPath& p) {
  fs::CatalogInfo info;
  return p.IsAbsolute() && fs::GetTargetInfo(p.Bytes(), &info) == noErr &&
         info.kind == fs::ObjectKind::kFolder;
}

bool IsAliasPath(const PathString& p) {
  HostPath host;
  return PathToHostPath(p, &host) && IsAliasPath(host);
}

bool IsAliasPath(const HostPath& p) {
  fs::CatalogInfo info;
  return p.IsAbsolute() && fs::GetCatalogInfo(p.Bytes(), &info) == noErr &&
         info.kind == fs::ObjectKind::kLink;
}

bool DescribePath(const HostPath& p, bool* isLink, bool* isFolder) {
  fs::CatalogInfo info;
  *isLink = false;
  *isFolder = false;
  if (!p.IsAbsolute() || fs::GetCatalogInfo(p.Bytes(), &info) != noErr) return false;
  *isLink = info.kind == fs::ObjectKind::kLink;
  *isFolder = info.kind == fs::ObjectKind::kFolder;
  // A link's own kind is never kFolder, so its target has to be asked. A broken link still returns
  // true, with *isLink set and *isFolder false.
  if (*isLink) {
    fs::CatalogInfo target;
    *isFolder =
        fs::GetTargetInfo(p.Bytes(), &target) == noErr && target.kind == fs::ObjectKind::kFolder;
  }
  return true;
}

bool PathHidden(const HostPath& p) {
  fs::CatalogInfo info;
  return p.IsAbsolute() && fs::GetCatalogInfo(p.Bytes(), &info) == permErr;
}

bool PathToFSRef(const PathString& p, FSRef* ref) {
  HostPath host;
  return PathToHostPath(p, &host) && PathToFSRef(host, ref);
}

// The reference keeps the path of a link, not of its target, while isFolder tells of the target.
// ref may be null to ask only whether the object exists, and is left alone on failure.
bool PathToFSRef(const HostPath& p, FSRef* ref) {
  fs::CatalogInfo info;
  if (!p.IsAbsolute() || fs::GetCatalogInfo(p.Bytes(), &info) != noErr) return false;
  bool isFolder = info.kind == fs::ObjectKind::kFolder;
  if (info.kind == fs::ObjectKind::kLink) {
    fs::CatalogInfo target;
    isFolder =
        fs::GetTargetInfo(p.Bytes(), &target) == noErr && target.kind == fs::ObjectKind::kFolder;
  }
  if (ref != nullptr) {
    ref->hostPath = p;
    ref->isFolder = isFolder;
  }
  return true;
}

bool GetParentFSRef(const PathString& p, FSRef* ref) {
  // For a lone name the parent is ".", which gives the bundle folder's reference.
  return PathToFSRef(GetParentPath(p, false), ref);
}

void PathFromFSRef(PathString& out, const FSRef& ref) {
  // An empty reference leaves out as it was; a name with no Mac OS Roman form makes it empty.
  if (ref.hostPath.empty()) return;
  out = PathFromHostPath(ref.hostPath, ref.isFolder);
}

FSSpec PathToFSSpec(const PathString& p) {
  FSSpec spec;
  HostPath host;
  // The root has neither a parent nor a name to put in a specification.
  if (!PathToHostPath(p, &host) || host.Bytes() == "/") return spec;
  HostPath parent = host.Parent();
  fs::CatalogInfo info;
  if (fs::GetTargetInfo(parent.Bytes(), &info) != noErr || info.kind != fs::ObjectKind::kFolder) {
    return spec;
  }
  PathString name;
  if (!fs::FromHostPath(host.Name(), &name)) return spec;
  // Both fields are filled only after every check has passed, so a caller sees a whole
  // specification or a zeroed one. The file itself is never looked up.
  spec.parentHostPath = std::move(parent);
  spec.name = std::move(name);
  return spec;
}

bool CreateFolder(PathString& p) {
  HostPath host;
  if (!PathToHostPath(p, &host)) return false;
  fs::CatalogInfo info;
  // Asked here too, because the HostPath form returns true for found and made alike, and only a
  // folder made now may rewrite p. Whatever is found, even a file, counts as success.
  if (fs::GetCatalogInfo(host.Bytes(), &info) == noErr) return true;
  if (!CreateFolder(host)) return false;
  PathString made = PathFromHostPath(host, true);
  if (!made.empty()) p = std::move(made);
  return true;
}

bool CreateFolder(const HostPath& p) {
  if (!p.IsAbsolute()) return false;
  fs::CatalogInfo info;
  if (fs::GetCatalogInfo(p.Bytes(), &info) == noErr) return true;
  return fs::CreateFolder(p.Bytes()) == noErr;
}

bool DeleteFile(const PathString& p, bool unlinkIfBusy) {
  HostPath host;
  // A path that does not convert names nothing, so there is nothing left to delete and the answer
  // is true.
  return !PathToHostPath(p, &host) || DeleteFile(host, unlinkIfBusy);
}

bool DeleteFile(const HostPath& p, bool unlinkIfBusy) {
  if (!p.IsAbsolute()) return true;
  OSErr status = fs::DeleteObject(p.Bytes());
  // An object already gone is as good as deleted, so a repeated call succeeds.
  if (status == noErr || status == fnfErr || status == dirNFErr) return true;
  if (status == fBsyErr && unlinkIfBusy) return fs::UnlinkObject(p.Bytes()) == noErr;
  return false;
}

bool DeleteFolder(const PathString& p, bool recursive) {
  HostPath host;
  return !PathToHostPath(p, &host) || DeleteFolder(host, recursive);
}

bool DeleteFolder(const HostPath& p, bool recursive) {
  if (!p.IsAbsolute()) return true;
  OSErr status = fs::DeleteObject(p.Bytes());
  if (status == noErr || status == fnfErr || status == dirNFErr) return true;
  // DeleteObject is tried first; only its fBsyErr, and only with recursive, leads to DeleteTree.
  // Without recursive such a folder stays and the answer is false.
  if (status == fBsyErr && recursive) return DeleteTree(p.Bytes()) == noErr;
  return false;
}

FILE* OpenStdFile(const PathString& p, const char* mode) {
  HostPath host;
  if (!PathToHostPath(p, &host)) return nullptr;
  return OpenStdFile(host, mode);
}

FILE* OpenStdFile(const HostPath& p, const char* mode) {
  if (!p.IsAbsolute()) return nullptr;
  return fs::OpenStream(p.Bytes(), mode, nullptr);
}

// Ends any scan still open, so a scan begun inside another's loop takes its place. False means a
// folder that cannot be opened or one with no entries to give. The first entry is already in entry
// on return, so callers handle it before asking for the next.
bool BeginFolderScan(const HostPath& folder, HostPath& entry, bool* isFolder, bool* isLink) {
  EndFolderScan();
  FolderScan& scan = Scan();
  if (!folder.IsAbsolute() || scan.entries.Open(folder.Bytes()) != noErr) return false;
  // Copied before entry is written, so entry may be the same object as folder.
  scan.folder = folder;
  scan.open = true;
  if (!NextFolderEntry(entry, isFolder, isLink)) {
    EndFolderScan();
    return false;
  }
  return true;
}

// False at the end of the listing and on an error alike, and the scan stays open until
// EndFolderScan. A link gives *isFolder false even when it leads to a folder, since its target is
// not asked.
bool NextFolderEntry(HostPath& entry, bool* isFolder, bool* isLink) {
  FolderScan& scan = Scan();
  if (!scan.open) return false;
  std::string name;
  fs::ObjectKind kind;
  // What an installation is writing, or a killed one left, is nobody's content.
  do {
    if (scan.entries.Next(&name, &kind) != noErr) return false;
  } while (fs::IsTemporaryName(name));
  entry = scan.folder.JoinHost(name);
  if (isFolder != nullptr) *isFolder = kind == fs::ObjectKind::kFolder;
  if (isLink != nullptr) *isLink = kind == fs::ObjectKind::kLink;
  return true;
}

bool EndFolderScan() {
  FolderScan& scan = Scan();
  if (!scan.open) return true;
  // Cleared before closing, so the scan is over even when Close fails, and a second call returns
  // true.
  scan.open = false;
  scan.folder = HostPath();
  return scan.entries.Close() == noErr;
}
