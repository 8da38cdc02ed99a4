// The names of the files of an installer bundle that more than one program looks for:
// the Installer (app/), the builder (builder/, pack/) and the inspection of a bundle.
#pragma once

// The package description, in Contents/Resources.
constexpr char kDescriptionFile[] = "installer.dat";
// The window module beside the Installer in Contents/MacOS, loaded only for an
// interactive run (app/main/InteractiveModule.h); silent bundles do not carry it.
constexpr char kWindowModuleFile[] = "InstallerUI.so";
