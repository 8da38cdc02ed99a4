#include "builder/NameRules.h"

#include "builder/HostText.h"
#include "install/InstallItem.h"

namespace {

// The longest name, in bytes, that the file systems an installation meets take.
constexpr size_t kMaxSidecarName = 255;

}  // namespace

const char* PackagedNameRefusal(std::string_view stored) {
  if (stored.empty()) return "the name cannot be written in Mac OS Roman";
  for (unsigned char c : stored) {
    // A package description cannot carry these: the file would install under another name.
    if (c < 0x20) return "a name with a control character cannot be packaged";
  }
  // An installed object keeps its type, creator and resource fork in "._NAME", which
  // no file system takes beyond 255 bytes.
  static_assert(kMaxSidecarName == 255, "the message below names the limit");
  if (ToUtf8(stored).size() + 2 > kMaxSidecarName) {
    return "the name is too long to keep its metadata beside it (\"._\" and the name may have "
           "at most 255 bytes)";
  }
  // The Installer would refuse it, and the package could never be installed whole.
  return InstallItem::RefusalOfLastName(stored);
}
