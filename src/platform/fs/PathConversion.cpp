#include "platform/fs/PathConversion.h"

#include "platform/text/TextEncoding.h"

namespace platform::fs {
namespace {

std::string& RootVolume() {
  static std::string name = "Macintosh HD";
  return name;
}

// Letters of Mac OS Roman that other systems store decomposed (base letter, then a
// combining accent), so that such names still have a program form.
struct Composition {
  char16_t base;
  char16_t mark;
  char16_t composed;
};
constexpr Composition kCompositions[] = {
    {u'A', 0x0308, 0x00C4}, {u'A', 0x030A, 0x00C5}, {u'C', 0x0327, 0x00C7}, {u'E', 0x0301, 0x00C9},
    {u'N', 0x0303, 0x00D1}, {u'O', 0x0308, 0x00D6}, {u'U', 0x0308, 0x00DC}, {u'a', 0x0301, 0x00E1},
    {u'a', 0x0300, 0x00E0}, {u'a', 0x0302, 0x00E2}, {u'a', 0x0308, 0x00E4}, {u'a', 0x0303, 0x00E3},
    {u'a', 0x030A, 0x00E5}, {u'c', 0x0327, 0x00E7}, {u'e', 0x0301, 0x00E9}, {u'e', 0x0300, 0x00E8},
    {u'e', 0x0302, 0x00EA}, {u'e', 0x0308, 0x00EB}, {u'i', 0x0301, 0x00ED}, {u'i', 0x0300, 0x00EC},
    {u'i', 0x0302, 0x00EE}, {u'i', 0x0308, 0x00EF}, {u'n', 0x0303, 0x00F1}, {u'o', 0x0301, 0x00F3},
    {u'o', 0x0300, 0x00F2}, {u'o', 0x0302, 0x00F4}, {u'o', 0x0308, 0x00F6}, {u'o', 0x0303, 0x00F5},
    {u'u', 0x0301, 0x00FA}, {u'u', 0x0300, 0x00F9}, {u'u', 0x0302, 0x00FB}, {u'u', 0x0308, 0x00FC},
    {u'A', 0x0300, 0x00C0}, {u'A', 0x0303, 0x00C3}, {u'O', 0x0303, 0x00D5}, {u'y', 0x0308, 0x00FF},
    {u'Y', 0x0308, 0x0178}, {u'A', 0x0302, 0x00C2}, {u'E', 0x0302, 0x00CA}, {u'A', 0x0301, 0x00C1},
    {u'E', 0x0308, 0x00CB}, {u'E', 0x0300, 0x00C8}, {u'I', 0x0301, 0x00CD}, {u'I', 0x0302, 0x00CE},
    {u'I', 0x0308, 0x00CF}, {u'I', 0x0300, 0x00CC}, {u'O', 0x0301, 0x00D3}, {u'O', 0x0302, 0x00D4},
    {u'O', 0x0300, 0x00D2}, {u'U', 0x0301, 0x00DA}, {u'U', 0x0302, 0x00DB}, {u'U', 0x0300, 0x00D9},
};

std::u16string Compose(const std::u16string& units) {
  std::u16string out;
  out.reserve(units.size());
  for (char16_t u : units) {
    if (!out.empty()) {
      bool merged = false;
      for (const auto& c : kCompositions) {
        if (c.mark == u && c.base == out.back()) {
          out.back() = c.composed;
          merged = true;
          break;
        }
      }
      if (merged) continue;
    }
    out.push_back(u);
  }
  return out;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool ToHostPath(std::string_view programPath, std::string* host) {
  host->clear();
  if (programPath.empty() || programPath.find('\0') != std::string_view::npos) return false;
  text::MacRomanToUtf8(programPath, host);
  while (host->size() > 1 && host->back() == '/') host->pop_back();
  return true;
}

bool HfsToHostPath(std::string_view hfsPath, std::string* host) {
  host->clear();
  if (hfsPath.find('\0') != std::string_view::npos) return false;
  size_t colon = hfsPath.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view volume = hfsPath.substr(0, colon);
  std::string result;
  if (EqualIgnoringAsciiCase(volume, RootVolumeName())) {
    result.push_back('/');
  } else {
    std::string name;
    text::MacRomanToUtf8(volume, &name);
    result.append("/Volumes/").append(name);
  }
  std::string_view rest = hfsPath.substr(colon + 1);
  while (!rest.empty()) {
    size_t next = rest.find(':');
    std::string_view component = rest.substr(0, next);
    bool last = next == std::string_view::npos || next + 1 == rest.size();
    if (component.empty() || component == "." || component == "..") {
      return false;
    }
    std::string name;
    text::MacRomanToUtf8(component, &name);
    result = HostJoin(result, name);
    if (last) break;
    rest = rest.substr(next + 1);
  }
  *host = std::move(result);
  return true;
}

bool FromHostPath(std::string_view host, std::string* program) {
  program->clear();
  std::u16string units;
  if (!text::DecodeUtf8(host, &units)) return false;
  if (text::EncodeMacRoman(units, program)) return true;
  return text::EncodeMacRoman(Compose(units), program);
}

void SetRootVolumeName(std::string_view macRomanName) { RootVolume() = std::string(macRomanName); }

std::string RootVolumeName() { return RootVolume(); }

std::string_view HostBaseName(std::string_view host) {
  if (host == "/") return host;
  size_t slash = host.rfind('/');
  return slash == std::string_view::npos ? host : host.substr(slash + 1);
}

std::string HostDirName(std::string_view host) {
  size_t slash = host.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(host.substr(0, slash));
}

std::string HostJoin(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace platform::fs
