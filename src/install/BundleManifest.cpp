/*
 * Parses, sorts, searches and writes manifests. Each line becomes a fixed record that points into
 * one shared string of paths. ParseLine appends records in the order they come; Seal must follow
 * the last one, because Find is a binary search and needs sorted lines.
 */
#include "install/BundleManifest.h"

#include <algorithm>

namespace {

// Lowercase only: 'c' gives 12, while 'C' gives -1 and so refuses the line.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool BundleManifest::ParseLine(std::string_view line) {
  // 67 is 64 digits, two spaces and at least one byte of path.
  if (line.size() < 67 || line[64] != ' ' || line[65] != ' ') return false;
  std::string_view path = line.substr(66);
  // Offsets and lengths are kept in 32 bits, so the joined paths must fit them.
  if (paths_.size() + path.size() > UINT32_MAX) return false;
  Line parsed;
  for (size_t i = 0; i < 32; ++i) {
    const int high = HexDigit(line[2 * i]);
    const int low = HexDigit(line[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // "a7" becomes 10 * 16 + 7 = 167; HexOf turns it back.
    parsed.hash[i] = static_cast<unsigned char>(high * 16 + low);
  }
  // Taken before the append, while the size is still where this path will start.
  parsed.pathAt = static_cast<uint32_t>(paths_.size());
  parsed.pathLength = static_cast<uint32_t>(path.size());
  paths_.append(path);
  lines_.push_back(parsed);
  return true;
}

bool BundleManifest::Seal() {
  // A manifest is written sorted; one that is not is taken as well.
  auto before = [this](const Line& a, const Line& b) { return PathOf(a) < PathOf(b); };
  if (!std::is_sorted(lines_.begin(), lines_.end(), before)) {
    std::stable_sort(lines_.begin(), lines_.end(), before);
  }
  // Equal paths are neighbours once sorted, so comparing each with the one before finds every
  // duplicate.
  for (size_t i = 1; i < lines_.size(); ++i) {
    if (PathOf(lines_[i - 1]) == PathOf(lines_[i])) return false;
  }
  lines_.shrink_to_fit();
  paths_.shrink_to_fit();
  return true;
}

void BundleManifest::Clear() {
  paths_.clear();
  lines_.clear();
}

bool BundleManifest::Parse(const std::string& text) {
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line needs its newline too. An empty text is a valid, empty manifest.
    if (end == std::string::npos) return false;
    if (!ParseLine(std::string_view(text).substr(start, end - start))) return false;
    start = end + 1;
  }
  return Seal();
}

std::string BundleManifest::Format(const std::map<std::string, std::string>& hashes) {
  std::string text;
  for (const auto& [path, hash] : hashes) text += hash + "  " + path + "\n";
  return text;
}

std::optional<std::string> BundleManifest::Find(std::string_view relative) const {
  auto found = std::lower_bound(
      lines_.begin(), lines_.end(), relative,
      [this](const Line& line, std::string_view path) { return PathOf(line) < path; });
  // The search stops at the first path not below the wanted one, which may be a different path.
  if (found == lines_.end() || PathOf(*found) != relative) return std::nullopt;
  return HexOf(*found);
}

std::string BundleManifest::HexOf(const Line& line) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(64, '0');
  for (size_t i = 0; i < 32; ++i) {
    hex[2 * i] = kDigits[line.hash[i] >> 4];
    hex[2 * i + 1] = kDigits[line.hash[i] & 15];
  }
  return hex;
}

BundleManifest::Entry BundleManifest::Iterator::operator*() const {
  const Line& line = manifest_->lines_[index_];
  return Entry{std::string(manifest_->PathOf(line)), HexOf(line)};
}
