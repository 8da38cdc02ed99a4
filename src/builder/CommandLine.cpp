#include "builder/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "builder/HostText.h"
#include "builder/Keywords.h"
#include "files/TargetChecks.h"
#include "install/InstallItem.h"
#include "strings/ShippedStrings.h"

namespace {

constexpr const char kUsage[] =
    "Usage:\n"
    "  mkinstaller [OPTIONS] -o BUNDLE.app [--item LOCATION [--domain D] [--replace R]] PATH...\n"
    "  mkinstaller --list BUNDLE.app\n"
    "  mkinstaller --verify BUNDLE.app [--key PUBFILE]\n"
    "  mkinstaller --new-key FILE\n"
    "\n"
    "Builds an installer bundle that installs the files and folders PATH..., with their\n"
    "data forks, resource forks and Finder information (read from AppleDouble ._NAME\n"
    "sidecars beside them).\n"
    "\n"
    "Output:\n"
    "  -o, --output BUNDLE.app   the bundle to make; it must not exist yet\n"
    "  -f, --force               replace BUNDLE.app when it exists\n"
    "  -j, --jobs N              compress with N threads (default: one per processor)\n"
    "  -q, --quiet               print only errors and warnings (no progress)\n"
    "\n"
    "Items (each --item starts a top-level item; the PATHs after it are what it installs;\n"
    "PATHs before any --item each get an application item of their own):\n"
    "  --item LOCATION           application, screensaver, custom, desktop, startup, shutdown\n"
    "  --domain DOMAIN           current_user (default), all_users, system, network, classic\n"
    "  --replace POLICY          always (default), never, if_newer: what to do with an\n"
    "                            object that is already there\n"
    "  --as NAME                 install the next PATH under NAME; for custom, desktop,\n"
    "                            startup and shutdown items NAME is the absolute path to\n"
    "                            install at, and every PATH of such an item needs one\n"
    "\n"
    "Sources:\n"
    "  --exclude GLOB            leave out what matches GLOB (repeatable): a pattern with\n"
    "                            '/' is matched against the path inside each PATH, one\n"
    "                            without against each name ('*.o', 'build/*')\n"
    "  --exclude-vcs             leave out .git, .svn, .hg, CVS and .DS_Store\n"
    "  --follow-links            pack what symbolic links lead to, not the links\n"
    "  --allow-outside-links     keep links that are absolute or lead out of their PATH\n"
    "                            (refused by default)\n"
    "\n"
    "Settings:\n"
    "  --steps PAGES             the wizard's pages: names joined with commas from readme,\n"
    "                            license, message1, message2, install, finish, or all, or\n"
    "                            a number (126 or 0x7e); default: install,finish and the\n"
    "                            readme and license pages when those texts are given\n"
    "  --silent                  install at once, without any window\n"
    "  --closing-script          after installing, open the screen saver settings\n"
    "  --min-os-version V        stored in the package: 10.2, 0x1020 or 4128\n"
    "\n"
    "Resources:\n"
    "  --readme FILE             text of the read-me page (ReadMe.txt)\n"
    "  --license FILE            text of the license page (License.txt)\n"
    "  --splash FILE.png         picture of the splash window (splash.png)\n"
    "  --lproj DIR               a language folder NAME.lproj to copy (repeatable); without\n"
    "                            an English Localizable.strings the default English texts\n"
    "                            are added\n"
    "  --languages LIST          the shipped translations of the installer's own texts to\n"
    "                            add, joined with commas (fr,de,ja ...); default: all of\n"
    "                            them, listed below; a --lproj folder of the same\n"
    "                            language with a Localizable.strings replaces one\n"
    "  --no-default-languages    add none of them (English is always there)\n"
    "  --icon FILE.icns          the bundle's icon (installer.icns)\n"
    "  --name NAME               CFBundleName (default: the bundle's name without .app)\n"
    "  --identifier ID           CFBundleIdentifier (default: made from the name)\n"
    "  --region LANGUAGE         CFBundleDevelopmentRegion (default: English)\n"
    "  --bundle-version VERSION  CFBundleVersion and CFBundleShortVersionString\n"
    "  --installer PATH          the Installer executable to put in the bundle, with its\n"
    "                            window module and runtime/ folder beside it (default:\n"
    "                            the one that comes with mkinstaller)\n"
    "\n"
    "Inspecting:\n"
    "  --list BUNDLE.app         print the settings and the item tree with payload names\n"
    "                            and sizes\n"
    "  --verify BUNDLE.app       check every file against the bundle's manifest, every\n"
    "                            payload, text and strings table; exit status 1 when\n"
    "                            anything is wrong\n"
    "  --key PUBFILE             with --verify: also check the manifest's signature\n"
    "  --sign KEYFILE            sign the manifest of the bundle built with that key\n"
    "  --new-key FILE            make a signing key: FILE (secret, mode 0600) and\n"
    "                            FILE.pub (to give to --key)\n"
    "  -h, --help                print this text\n"
    "  --version                 print the version\n"
    "\n"
    "Exit status: 0 done, 1 a verified bundle has problems, 2 bad input or a failed build.\n";

// Lexically resolves "." and ".." and doubled separators of an absolute path.
HostPath NormalisePath(const std::string& path) {
  std::vector<std::string_view> parts;
  std::string_view rest(path);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string normal;
  for (std::string_view part : parts) {
    normal += '/';
    normal += part;
  }
  return HostPath(normal.empty() ? std::string("/") : normal);
}

// Parses a whole decimal or 0x-hexadecimal number.
bool ParseNumber(const std::string& text, long long low, long long high, long long* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  long long number = std::strtoll(hex ? text.c_str() + 2 : text.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || end == nullptr || *end != '\0' || number < low || number > high) return false;
  *value = number;
  return true;
}

bool ParseSteps(const std::string& text, SInt32* steps) {
  long long number = 0;
  if (ParseNumber(text, 0, 0x7FFFFFFF, &number)) {
    *steps = static_cast<SInt32>(number);
    return true;
  }
  SInt32 bits = 0;
  std::string_view rest(text);
  while (true) {
    size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    int bit = 0;
    if (name == "all") {
      bits |= 0x7E;
    } else if (FindKeyword(PageKeywords(), name, &bit)) {
      bits |= bit;
    } else {
      return false;
    }
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  *steps = bits;
  return true;
}

// A system version as the version value holds it: 10.2.8 is 0x1028.
bool ParseVersion(const std::string& text, SInt32* version) {
  long long number = 0;
  if (ParseNumber(text, -0x80000000LL, 0x7FFFFFFF, &number)) {
    *version = static_cast<SInt32>(number);
    return true;
  }
  if (!text.empty() && text[0] == '-') {
    if (!ParseNumber(text.substr(1), 0, 0x80000000LL, &number)) return false;
    *version = static_cast<SInt32>(-number);
    return true;
  }
  int parts[3] = {0, 0, 0};
  int count = 0;
  std::string_view rest(text);
  while (count < 3) {
    size_t dot = rest.find('.');
    std::string part(rest.substr(0, dot));
    long long value = 0;
    if (part.size() > 2 || !ParseNumber(part, 0, count == 0 ? 99 : 9, &value)) return false;
    parts[count++] = static_cast<int>(value);
    if (dot == std::string_view::npos) break;
    rest = rest.substr(dot + 1);
    if (count == 3) return false;
  }
  if (count < 2) return false;
  *version = ((parts[0] / 10) << 12) | ((parts[0] % 10) << 8) | (parts[1] << 4) | parts[2];
  return true;
}

bool IsCustomLike(int location) { return location != 1 && location != 3; }

// Why an installation would refuse a node named name on every machine, or null: the
// installer's own rules for names, and for the path of a custom-like item a part "."
// or ".." or an empty last part, which name no object of their own.
const char* InstallNameRefusal(const PathString& name, bool isPath) {
  if (isPath) {
    std::string_view rest(name);
    rest.remove_prefix(1);
    for (;;) {
      size_t slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      if (part == "." || part == ".." || (part.empty() && slash == std::string_view::npos)) {
        return "the path must end in a name and hold no '.' or '..'";
      }
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }
  std::string_view last(name);
  if (isPath) last.remove_prefix(last.rfind('/') + 1);
  if (last.size() > 2 && last.substr(0, 2) == "._") {
    return "names beginning with \"._\" belong to sidecars, and are never installed";
  }
  if (IsTemporaryName(last)) return "the name is reserved for the installer's temporary objects";
  return nullptr;
}

constexpr const char kOneLanguageChoice[] =
    "give --languages or --no-default-languages, and only once";

class Parser {
 public:
  Parser(const std::vector<std::string>& args, const HostPath& currentFolder, CommandLine* out,
         std::string* error)
      : args_(args), currentFolder_(currentFolder), out_(out), error_(error) {}

  bool Run() {
    BuildRequest& build = out_->build;
    for (index_ = 0; index_ < args_.size(); ++index_) {
      std::string arg = args_[index_];
      std::optional<std::string> inlineValue;
      if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
        size_t equals = arg.find('=');
        if (equals != std::string::npos) {
          inlineValue = arg.substr(equals + 1);
          arg.resize(equals);
        }
      } else if (arg.size() > 2 && (arg.compare(0, 2, "-j") == 0 || arg.compare(0, 2, "-o") == 0)) {
        // The short options with a value take it attached too, as in -j4.
        inlineValue = arg.substr(2);
        arg.resize(2);
      }
      inlineValue_ = inlineValue;
      bool ok = true;
      if (arg == "--") {
        for (++index_; index_ < args_.size() && ok; ++index_) ok = AddSource(args_[index_]);
        if (!ok) return false;
        break;
      } else if (arg == "-h" || arg == "--help") {
        out_->mode = CommandLine::Mode::kHelp;
        return true;
      } else if (arg == "--version") {
        out_->mode = CommandLine::Mode::kVersion;
        return true;
      } else if (arg == "--list" || arg == "--verify") {
        if (!SetInspect(arg == "--list" ? CommandLine::Mode::kList : CommandLine::Mode::kVerify,
                        arg)) {
          return false;
        }
      } else if (arg == "-o" || arg == "--output") {
        ok = PathValue(arg, &build.output, &build.outputShown);
      } else if (arg == "-f" || arg == "--force") {
        ok = NoValue(arg);
        build.force = true;
      } else if (arg == "-q" || arg == "--quiet") {
        ok = NoValue(arg);
        build.quiet = true;
      } else if (arg == "-j" || arg == "--jobs") {
        std::string text;
        long long jobs = 0;
        ok = Value(arg, &text) && Check(ParseNumber(text, 1, 1024, &jobs),
                                        arg + " needs a number of threads from 1 to 1024");
        build.jobs = static_cast<int>(jobs);
      } else if (arg == "--item") {
        ok = StartItem(arg);
      } else if (arg == "--domain") {
        ok = ItemKeyword(arg, DomainKeywords(), &ItemRequest::domain);
      } else if (arg == "--replace") {
        ok = ItemKeyword(arg, ReplaceKeywords(), &ItemRequest::replace);
      } else if (arg == "--as") {
        std::string name;
        ok = Value(arg, &name) && Check(!name.empty(), "--as needs a name") &&
             Check(ToMacRoman(name, &pendingName_),
                   "--as " + name + ": the name cannot be written in Mac OS Roman") &&
             Check(std::none_of(name.begin(), name.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                   "--as: a name with a control character cannot be packaged");
        pendingShown_ = name;
      } else if (arg == "--steps") {
        std::string text;
        ok = Value(arg, &text) && Check(ParseSteps(text, &build.steps),
                                        "--steps " + text + ": give a number or page names from " +
                                            KeywordList(PageKeywords()) + ", all");
        build.stepsGiven = true;
      } else if (arg == "--silent") {
        ok = NoValue(arg);
        build.silent = 1;
      } else if (arg == "--closing-script") {
        ok = NoValue(arg);
        build.runEndScript = 1;
      } else if (arg == "--min-os-version") {
        std::string text;
        ok = Value(arg, &text) &&
             Check(ParseVersion(text, &build.minOsVersion),
                   "--min-os-version " + text + ": give a version such as 10.2 or a number");
      } else if (arg == "--readme") {
        ok = PathValue(arg, &build.readme, nullptr);
      } else if (arg == "--license") {
        ok = PathValue(arg, &build.license, nullptr);
      } else if (arg == "--splash") {
        ok = PathValue(arg, &build.splash, nullptr);
      } else if (arg == "--icon") {
        ok = PathValue(arg, &build.icon, nullptr);
      } else if (arg == "--installer") {
        ok = PathValue(arg, &build.installer, nullptr);
      } else if (arg == "--lproj") {
        HostPath folder;
        ok = PathValue(arg, &folder, nullptr);
        build.languageFolders.push_back(folder);
      } else if (arg == "--languages") {
        std::string list;
        ok = Check(!build.languagesGiven, kOneLanguageChoice) && Value(arg, &list) &&
             Languages(list, &build.languages);
        build.languagesGiven = true;
      } else if (arg == "--no-default-languages") {
        ok = NoValue(arg) && Check(!build.languagesGiven, kOneLanguageChoice);
        build.languagesGiven = true;
        build.languages.clear();
      } else if (arg == "--name") {
        ok = Value(arg, &build.bundleName) && Check(!build.bundleName.empty(), "--name is empty");
      } else if (arg == "--identifier") {
        ok = Value(arg, &build.identifier) &&
             Check(ValidIdentifier(build.identifier),
                   "--identifier " + build.identifier + ": use letters, digits, '-' and '.'");
      } else if (arg == "--exclude") {
        std::string pattern;
        ok = Value(arg, &pattern) && Check(!pattern.empty(), "--exclude needs a pattern");
        build.excludes.push_back(pattern);
      } else if (arg == "--exclude-vcs") {
        ok = NoValue(arg);
        for (const char* name : {".git", ".svn", ".hg", "CVS", ".DS_Store"}) {
          build.excludes.push_back(name);
        }
      } else if (arg == "--follow-links") {
        ok = NoValue(arg);
        build.followLinks = true;
      } else if (arg == "--allow-outside-links") {
        ok = NoValue(arg);
        build.allowOutsideLinks = true;
      } else if (arg == "--bundle-version") {
        ok = Value(arg, &build.bundleVersion) &&
             Check(!build.bundleVersion.empty() &&
                       build.bundleVersion.find_first_of(" \t\n\r<>&") == std::string::npos,
                   "--bundle-version needs a version without spaces, such as 1.2.3");
      } else if (arg == "--sign") {
        ok = PathValue(arg, &build.signingKey, nullptr);
      } else if (arg == "--key") {
        ok = PathValue(arg, &out_->verifyKey, nullptr);
      } else if (arg == "--new-key") {
        if (out_->mode != CommandLine::Mode::kBuild)
          return Fail("give one of --list, --verify and --new-key");
        out_->mode = CommandLine::Mode::kNewKey;
        ok = PathValue(arg, &out_->bundle, &out_->bundleShown);
      } else if (arg == "--region") {
        ok = Value(arg, &build.region) && Check(!build.region.empty(), "--region is empty");
      } else if (arg.size() > 1 && arg[0] == '-') {
        return Fail("unknown option " + args_[index_] + " (see --help)");
      } else {
        ok = AddSource(args_[index_]);
      }
      if (!ok) return false;
    }
    if (!pendingShown_.empty()) return Fail("--as " + pendingShown_ + " is not followed by a PATH");
    if (!out_->verifyKey.empty() && out_->mode != CommandLine::Mode::kVerify) {
      return Fail("--key goes with --verify");
    }
    if (out_->mode != CommandLine::Mode::kBuild) {
      if (!build.output.empty() || !build.items.empty()) {
        return Fail("--list, --verify and --new-key take one path and nothing to build");
      }
      return true;
    }
    return FinishBuild();
  }

 private:
  // A refusal is one line, also when it quotes a name that holds control characters.
  bool Fail(const std::string& message) {
    *error_ = OneLine(message);
    return false;
  }
  bool Check(bool condition, const std::string& message) { return condition || Fail(message); }

  bool NoValue(const std::string& option) {
    return Check(!inlineValue_, option + " takes no value");
  }

  bool Value(const std::string& option, std::string* value) {
    if (inlineValue_) {
      *value = *inlineValue_;
      return true;
    }
    if (index_ + 1 >= args_.size()) return Fail(option + " needs a value");
    *value = args_[++index_];
    return true;
  }

  // An absolute host path from a command-line path, in the bytes it was given.
  bool MakePath(const std::string& text, HostPath* path) {
    if (text.empty()) return Fail("an empty path was given");
    if (text.find('\0') != std::string::npos) return Fail("a path holds a NUL byte");
    *path = NormalisePath(text[0] == '/' ? text : currentFolder_.Bytes() + "/" + text);
    return true;
  }

  bool PathValue(const std::string& option, HostPath* path, std::string* shown) {
    std::string text;
    if (!Value(option, &text) || !MakePath(text, path)) return false;
    if (shown != nullptr) *shown = text;
    return true;
  }

  // A comma-separated list of shipped translations, each by any of its folder names.
  bool Languages(const std::string& list, std::vector<std::string>* languages) {
    languages->clear();
    size_t start = 0;
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      const std::string name = list.substr(start, comma - start);
      start = comma + 1;
      if (name.empty()) continue;
      const ShippedStringsTable* table = FindShippedStringsTable(name);
      if (table == nullptr) {
        return Fail("--languages " + name + ": no translation of that language is shipped (" +
                    ShippedLanguageList() + ")");
      }
      // English is the development region's table, always there.
      if (table->language != "English") languages->emplace_back(table->language);
    }
    return true;
  }

  bool SetInspect(CommandLine::Mode mode, const std::string& option) {
    if (out_->mode != CommandLine::Mode::kBuild) {
      return Fail("give one of --list, --verify and --new-key");
    }
    out_->mode = mode;
    return PathValue(option, &out_->bundle, &out_->bundleShown);
  }

  bool StartItem(const std::string& option) {
    std::string word;
    int location = 0;
    if (!Value(option, &word)) return false;
    if (!FindKeyword(LocationKeywords(), word, &location)) {
      return Fail("--item " + word + ": unknown location; use one of " +
                  KeywordList(LocationKeywords()));
    }
    ItemRequest item;
    item.location = location;
    out_->build.items.push_back(item);
    itemOpen_ = true;
    return true;
  }

  bool ItemKeyword(const std::string& option, std::span<const Keyword> table,
                   int ItemRequest::*field) {
    std::string word;
    int value = 0;
    if (!Value(option, &word)) return false;
    if (!itemOpen_) return Fail(option + " " + word + " must follow an --item");
    if (!FindKeyword(table, word, &value)) {
      return Fail(option + " " + word + ": unknown keyword; use one of " + KeywordList(table));
    }
    out_->build.items.back().*field = value;
    return true;
  }

  bool AddSource(const std::string& text) {
    SourceRequest source;
    source.shown = text;
    if (!MakePath(text, &source.path)) return false;
    source.installName = pendingName_;
    std::string name = pendingShown_;
    pendingName_.clear();
    pendingShown_.clear();
    if (!itemOpen_) {
      // A path before any --item gets a default item of its own and is closed at once.
      out_->build.items.push_back(ItemRequest());
    }
    ItemRequest& item = out_->build.items.back();
    if (IsCustomLike(item.location)) {
      if (source.installName.empty() || source.installName[0] != '/') {
        return Fail(text + ": items of location " + KeywordOf(LocationKeywords(), item.location) +
                    " install at absolute paths; give one with --as /PATH before it");
      }
    } else if (source.installName.find('/') != PathString::npos || source.installName == "." ||
               source.installName == "..") {
      return Fail("--as " + name + ": give a plain name, without '/'");
    }
    if (!source.installName.empty()) {
      const char* refusal = InstallNameRefusal(source.installName, IsCustomLike(item.location));
      if (refusal != nullptr) return Fail("--as " + name + ": " + refusal);
    }
    item.sources.push_back(source);
    return true;
  }

  static bool ValidIdentifier(const std::string& id) {
    if (id.empty()) return false;
    for (char c : id) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.';
      if (!ok) return false;
    }
    return true;
  }

  bool FinishBuild() {
    BuildRequest& build = out_->build;
    if (build.output.empty()) {
      if (args_.empty()) return Fail("nothing to do (see --help)");
      return Fail("no output bundle: give one with -o BUNDLE.app");
    }
    std::string_view name = build.output.Name();
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".app") != 0) {
      return Fail(build.outputShown + ": the output must be a bundle name ending in .app");
    }
    // The name goes into Info.plist, which is UTF-8 text.
    if (!IsUtf8(name)) return Fail(build.outputShown + ": the bundle's name is not UTF-8 text");
    // A line feed or tab would end up inside CFBundleName and in the window titles.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      return Fail(build.outputShown + ": the bundle's name holds a control character");
    }
    if (build.items.empty()) return Fail("nothing to install: give the files and folders as PATH");
    for (const ItemRequest& item : build.items) {
      if (item.sources.empty()) {
        return Fail("an --item " + KeywordOf(LocationKeywords(), item.location) +
                    " has no PATH after it");
      }
    }
    return true;
  }

  const std::vector<std::string>& args_;
  HostPath currentFolder_;
  CommandLine* out_;
  std::string* error_;
  size_t index_ = 0;
  std::optional<std::string> inlineValue_;
  bool itemOpen_ = false;
  PathString pendingName_;
  std::string pendingShown_;
};

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, const HostPath& currentFolder,
                      CommandLine* out, std::string* error) {
  *out = CommandLine();
  out->build.currentFolder = currentFolder;
  return Parser(args, currentFolder, out, error).Run();
}

const char* UsageText() {
  static const std::string text =
      std::string(kUsage) + "\nShipped translations: " + ShippedLanguageList() + ".\n";
  return text.c_str();
}

std::string ShippedLanguageList() {
  std::string list;
  for (const auto& table : ShippedStringsTables()) {
    if (!list.empty()) list += ", ";
    list += table.language;
  }
  return list;
}
