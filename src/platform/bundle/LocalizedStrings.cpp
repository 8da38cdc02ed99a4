/*
 * Looks strings up in a chain of parsed tables, built on the first request and then held in one
 * process-wide map. The environment is part of the map's key, so changed language settings select
 * another chain while the old one stays cached. The map has no lock, so calls must not overlap
 * between threads.
 */
#include "platform/bundle/LocalizedStrings.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "platform/bundle/MainBundle.h"
#include "platform/bundle/StringsTable.h"
#include "platform/bundle/detail/FileBytes.h"

namespace platform::bundle {
namespace {

constexpr size_t kMaxTableBytes = 16 * 1024 * 1024;

using TableChain = std::vector<std::unique_ptr<StringsTable>>;

// Tables by bundle, preferred languages and table name: everything that decides which
// files a lookup reads.
std::map<std::string, TableChain>& Cache() {
  // Never deleted, so lookups made during static destruction still find a live map.
  static auto* cache = new std::map<std::string, TableChain>;
  return *cache;
}

std::string CacheKey(const std::string& bundle, const std::string& table) {
  std::string key = bundle;
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    key += '\n';
    // An unset variable and an empty one give the same key.
    if (value != nullptr) key += value;
  }
  key += '\n';
  key += table;
  return key;
}

TableChain ReadChain(const std::string& table) {
  TableChain chain;
  for (const auto& path : FindResources(table + ".strings")) {
    auto strings = std::make_unique<StringsTable>();
    std::string bytes;
    if (ReadFileBytes(path, kMaxTableBytes, &bytes)) strings->Parse(bytes);
    // An unreadable file still adds a table, one without keys, and the search moves on.
    chain.push_back(std::move(strings));
  }
  return chain;
}

}  // namespace

bool LookupLocalizedString(const std::string& table, const std::u16string& key,
                           std::u16string* value) {
  std::string bundle = MainBundlePath();
  if (bundle.empty()) return false;
  std::string cacheKey = CacheKey(bundle, table);
  auto& cache = Cache();
  auto it = cache.find(cacheKey);
  // An empty chain is cached too, so a missing table is not searched for again.
  if (it == cache.end()) it = cache.emplace(cacheKey, ReadChain(table)).first;
  for (const auto& strings : it->second) {
    if (strings->Lookup(key, value)) return true;
  }
  return false;
}

void ForgetCachedStrings() { Cache().clear(); }

}  // namespace platform::bundle
