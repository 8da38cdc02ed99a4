/*
 * Builds window titles from the bundle's name, which is looked up anew on each call.
 */
#include "ui/WindowNames.h"

#include "platform/bundle/MainBundle.h"
#include "platform/text/TextEncoding.h"

std::u16string BundleName() {
  std::string name;
  if (!platform::bundle::GetInfoString("CFBundleName", &name) || name.empty()) {
    name = platform::bundle::MainBundlePath();
    while (!name.empty() && name.back() == '/') name.pop_back();
    // "/Apps/Example.app/" gives "Example". Without a slash, npos + 1 is 0 and the whole name
    // stays; a folder called just ".app" keeps its name.
    name = name.substr(name.find_last_of('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
      name.resize(name.size() - 4);
  }
  std::u16string units;
  if (name.empty() || !platform::text::DecodeUtf8(name, &units)) units = u"Installer";
  return units;
}

platform::text::StringRef WindowTitle(std::u16string_view page) {
  std::u16string title = BundleName();
  if (!page.empty()) {
    title += u" \u2014 ";
    title += page;
  }
  return platform::text::MakeString(std::move(title));
}
