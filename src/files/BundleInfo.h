// What the running bundle's Info.plist says of it, for the layers that may not ask the
// bundle themselves.
#pragma once

#include <string>

// A string value of the main bundle's Info.plist; false when there is no such key or
// no Info.plist.
bool GetBundleInfoString(const std::string& key, std::string* value);
