#include "install/BundleManifest.h"

namespace {

bool IsHex(const std::string& text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

bool BundleManifest::ParseLine(std::string_view line) {
  if (line.size() < 67 || line[64] != ' ' || line[65] != ' ') return false;
  std::string hash(line.substr(0, 64));
  std::string path(line.substr(66));
  return IsHex(hash) && !path.empty() && hashes_.emplace(std::move(path), hash).second;
}

bool BundleManifest::Parse(const std::string& text) {
  hashes_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;
    if (!ParseLine(std::string_view(text).substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

std::string BundleManifest::Format(const std::map<std::string, std::string>& hashes) {
  std::string text;
  for (const auto& [path, hash] : hashes) text += hash + "  " + path + "\n";
  return text;
}

const std::string* BundleManifest::Find(const std::string& relative) const {
  auto found = hashes_.find(relative);
  return found == hashes_.end() ? nullptr : &found->second;
}
