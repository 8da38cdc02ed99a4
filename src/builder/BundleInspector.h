// Looking into a built installer bundle: listing its package, and checking that the
// bundle holds everything its description names in a form the installer can use.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/PathString.h"

struct VerifyReport {
  // One line for each thing wrong, naming it.
  std::vector<std::string> problems;
  int payloads = 0;
  unsigned long long packedBytes = 0;
  unsigned long long decodedBytes = 0;
  bool sealed = false;  // the bundle has a manifest, and its files were checked against it
  bool signatureUnchecked = false;  // it has a signature, and no key was given to check it
};

// The settings and the item tree of the bundle's installer.dat, with payload names and
// sizes, as text handed to sink a block of whole lines at a time as it is made. False,
// with a reason in *error, when there is no readable package (sink is then not called).
using ListingSink = std::function<void(const std::string& text)>;
bool ListBundle(const HostPath& bundle, const ListingSink& sink, std::string* error);

// Checks every file against the bundle's manifest (and its signature against
// publicKeyFile, unless empty), Info.plist, the executable it names, installer.dat,
// every payload the description names (present, decoding whole), the texts of the
// pages in steps and the strings tables. False, with a reason in *error, only when
// bundle is not a folder; what is wrong inside it goes into report->problems.
bool VerifyBundle(const HostPath& bundle, const HostPath& publicKeyFile, VerifyReport* report,
                  std::string* error);
