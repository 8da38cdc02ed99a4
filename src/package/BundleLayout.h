// The names of the files of an installer bundle that more than one program looks for:
// the Installer (app/), the builder (builder/, pack/) and the inspection of a bundle.
#pragma once

// The package description, in Contents/Resources.
constexpr char kDescriptionFile[] = "installer.dat";
// The window module beside the Installer in Contents/MacOS, loaded only for an
// interactive run (app/main/InteractiveModule.h); silent bundles do not carry it.
constexpr char kWindowModuleFile[] = "InstallerUI.so";
// The texts of the read-me and license pages, in Contents/Resources.
constexpr char kReadMeFile[] = "ReadMe.txt";
constexpr char kLicenseFile[] = "License.txt";
// The splash picture, in Contents/Resources, and the size the splash window shows it at;
// beside it the one for screens scaled to 200 %, twice that size.
constexpr char kSplashFile[] = "splash.png";
constexpr char kSplashFile2x[] = "splash@2x.png";
constexpr int kSplashWidth = 300;
constexpr int kSplashHeight = 200;
