#include "platform/bundle/LocalizedStrings.h"

#include <cstdlib>
#include <map>
#include <memory>

#include "platform/bundle/FileBytes.h"
#include "platform/bundle/MainBundle.h"
#include "platform/bundle/StringsTable.h"

namespace platform::bundle {
namespace {

constexpr size_t kMaxTableBytes = 16 * 1024 * 1024;

// Tables by bundle, preferred languages and table name: everything that decides which
// file a lookup reads.
std::map<std::string, std::unique_ptr<StringsTable>>& Cache() {
  static auto* cache = new std::map<std::string, std::unique_ptr<StringsTable>>;
  return *cache;
}

std::string CacheKey(const std::string& bundle, const std::string& table) {
  std::string key = bundle;
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    key += '\n';
    if (value != nullptr) key += value;
  }
  key += '\n';
  key += table;
  return key;
}

}  // namespace

bool LookupLocalizedString(const std::string& table, const std::u16string& key,
                           std::u16string* value) {
  std::string bundle = MainBundlePath();
  if (bundle.empty()) return false;
  std::string cacheKey = CacheKey(bundle, table);
  auto& cache = Cache();
  auto it = cache.find(cacheKey);
  if (it == cache.end()) {
    auto strings = std::make_unique<StringsTable>();
    std::string path;
    std::string bytes;
    bool isFolder = false;
    if (FindResource(table + ".strings", &path, &isFolder) && !isFolder &&
        ReadFileBytes(path, kMaxTableBytes, &bytes)) {
      strings->Parse(bytes);
    }
    it = cache.emplace(cacheKey, std::move(strings)).first;
  }
  return it->second->Lookup(key, value);
}

void ForgetCachedStrings() { Cache().clear(); }

}  // namespace platform::bundle
