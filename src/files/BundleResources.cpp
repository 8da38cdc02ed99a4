#include "files/BundleResources.h"

#include <mutex>

#include "platform/bundle/MainBundle.h"

// The main bundle's resources folder, worked out once for each main bundle: an
// installation opens every payload there. A resource that is not found there is looked
// up in full, so a folder that has changed since costs only the look-up.
std::string PlacedResourcesFolder() {
  struct Cache {
    std::mutex lock;
    std::string bundle;
    std::string resources;
  };
  static auto* cache = new Cache;
  std::string bundle = platform::bundle::MainBundlePath();
  std::lock_guard<std::mutex> hold(cache->lock);
  if (bundle.empty()) return std::string();
  if (bundle != cache->bundle) {
    cache->bundle = bundle;
    cache->resources = platform::bundle::ResourcesPath();
  }
  return cache->resources;
}
