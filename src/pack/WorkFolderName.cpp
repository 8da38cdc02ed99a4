/*
 * Makes and recognises work folder names; both directions take the start of the name from the same
 * helper, so they agree on it.
 */
#include "pack/WorkFolderName.h"

namespace {

std::string Start(std::string_view outputName) {
  return "." + std::string(outputName) + ".mkinstaller-";
}

constexpr std::string_view kResources = "res-";

}  // namespace

std::string WorkFolderPrefix(std::string_view outputName, WorkFolderKind kind, long process) {
  std::string prefix = Start(outputName);
  if (kind == WorkFolderKind::kResources) prefix += kResources;
  if (process >= 0) prefix += std::to_string(process) + "-";
  return prefix;
}

bool IsWorkFolderName(std::string_view entryName, std::string_view outputName) {
  const std::string start = Start(outputName);
  if (entryName.substr(0, start.size()) != start) return false;
  std::string_view rest = entryName.substr(start.size());
  if (rest.substr(0, kResources.size()) == kResources) rest.remove_prefix(kResources.size());
  size_t digits = rest.find_first_not_of("0123456789");
  // One to nine digits and then '-' must follow: "4711-ab" and "res-4711-ab" pass, while "-ab",
  // "4711" and ten digits do not.
  return digits != 0 && digits != std::string_view::npos && rest[digits] == '-' && digits <= 9;
}
