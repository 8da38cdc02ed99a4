// Special folders by domain and type.
#pragma once

#include "files/PathString.h"

constexpr SInt16 kSystemDomain = -32766;
constexpr SInt16 kLocalDomain = -32765;
constexpr SInt16 kNetworkDomain = -32764;
constexpr SInt16 kUserDomain = -32763;
constexpr SInt16 kClassicDomain = -32762;

constexpr OSType kApplicationsFolderType = FourCC("apps");
constexpr OSType kDomainLibraryFolderType = FourCC("dlib");
constexpr OSType kTemporaryFolderType = FourCC("temp");
// Where the receipts of installed packages are kept (see docs/receipts.md).
constexpr OSType kReceiptsFolderType = FourCC("rcpt");
// The user's home folder (user domain only).
constexpr OSType kCurrentUserFolderType = FourCC("cusr");
// The desktop's registries (user and local domains; see platform/fs/SpecialFolders.h):
// where desktop entries, the icon themes and commands belong, never made by a lookup.
constexpr OSType kDesktopEntriesFolderType = FourCC("xapp");
constexpr OSType kIconThemesFolderType = FourCC("xico");
constexpr OSType kCommandsFolderType = FourCC("xbin");

constexpr bool kCreateFolder = true;
constexpr bool kDontCreateFolder = false;

// The folder of a type in a domain; creates it when asked and it can be made.
OSErr FSFindFolder(SInt16 domain, OSType folderType, bool createFolder, FSRef* ref);
// Where FSFindFolder would find that folder, without looking at the disk or making
// anything (for questions asked before an installation writes).
OSErr FSFolderPath(SInt16 domain, OSType folderType, HostPath* path);
