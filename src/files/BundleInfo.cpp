/*
 * Hands the Info.plist look-up straight on to the platform's bundle layer.
 */
#include "files/BundleInfo.h"

#include "platform/bundle/MainBundle.h"

bool GetBundleInfoString(const std::string& key, std::string* value) {
  return platform::bundle::GetInfoString(key, value);
}
