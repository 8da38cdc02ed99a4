/*
 * Converts paths purely as text, without looking at the disk. HfsToHostPath cuts its input at the
 * colons, converts each component by itself and builds the result with HostJoin. The root volume's
 * name is process-wide state that it reads on each call, so a new name affects only later
 * conversions.
 */
#include "platform/fs/PathConversion.h"

#include "platform/text/TextEncoding.h"

namespace platform::fs {
namespace {

std::string& RootVolume() {
  static std::string name = "Macintosh HD";
  return name;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded: 'M' (77) matches 'm' (109), while accented Mac OS Roman letters must
    // match byte for byte.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool ToHostPath(std::string_view programPath, std::string* host) {
  // Cleared before the input is read, so programPath must not be a view into *host.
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
    // "Disk:A:" ends at A because its colon closes the text; "Disk:A::" goes on to an empty
    // component and is refused.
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
  return text::Utf8ToMacRoman(host, program);
}

void SetRootVolumeName(std::string_view macRomanName) { RootVolume() = std::string(macRomanName); }

std::string RootVolumeName() { return RootVolume(); }

// The result points into host's text and must not outlive it; a path ending in '/' gives an empty
// name.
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
  // An empty folder gets the separator too, so "" and "a" make the absolute "/a".
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace platform::fs
