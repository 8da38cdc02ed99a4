/*
 * Turns the arguments of mkinstaller into a CommandLine, or into a one-line reason why they are
 * refused. A single pass reads them from left to right: options are looked up in the kOptions
 * table and applied through its functions, and everything else becomes a source path. Order
 * matters, because --as waits for the next path, while item and desktop options act on the latest
 * item. Rules that depend on the whole command line are checked only after the pass. The help text
 * is generated from the same table.
 */
#include "builder/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "builder/HostText.h"
#include "builder/Keywords.h"
#include "builder/NameRules.h"
#include "install/InstallItem.h"
#include "package/DesktopParts.h"
#include "package/PageSteps.h"
#include "strings/ShippedStrings.h"

namespace {

// Lexically resolves "." and ".." and doubled separators of an absolute path.
HostPath NormalisePath(const std::string& path) {
  // The parts are views into path, so nothing is copied until the result is joined. "/a/./b//../c"
  // gives the parts a and c, hence "/a/c".
  std::vector<std::string_view> parts;
  std::string_view rest(path);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to drop, so "/../x" becomes "/x". The work is on text alone:
      // after a symbolic link, ".." removes the link's name and does not go to the parent of what
      // it leads to.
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
  // No parts left means the root itself. A trailing '/' is gone by now as well.
  return HostPath(normal.empty() ? std::string("/") : normal);
}

// Parses a whole decimal or 0x-hexadecimal number.
bool ParseNumber(const std::string& text, long long low, long long high, long long* value) {
  // strtoll would accept a leading sign or space, so these are turned away first. Negative
  // versions are handled by ParseVersion.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  // strtoll reports overflow only through errno and does not reset it, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  // More than two characters are required, so a bare "0x" is read as decimal, stops at the 'x' and
  // is refused.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  long long number = std::strtoll(hex ? text.c_str() + 2 : text.c_str(), &end, hex ? 16 : 10);
  // *end must be the terminator, so "4x" and "10.2" are refused as a whole. *value is left alone
  // on failure.
  if (errno != 0 || end == nullptr || *end != '\0' || number < low || number > high) return false;
  *value = number;
  return true;
}

bool ParseSteps(const std::string& text, SInt32* steps) {
  long long number = 0;
  // A number is taken as the bits themselves, so "126" and "0x7e" mean the same; only other texts
  // are read as names.
  if (ParseNumber(text, 0, 0x7FFFFFFF, &number)) {
    *steps = static_cast<SInt32>(number);
    return true;
  }
  // Names are combined with OR, so their order and repeats do not matter. *steps is written only
  // once every name is known, so a bad name leaves the earlier value.
  SInt32 bits = 0;
  std::string_view rest(text);
  while (true) {
    size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    int bit = 0;
    if (name == "all") {
      bits |= kStepAll;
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
  // A text without dots is the stored value itself: "4128" and "0x1020" both equal 10.2, but "10"
  // is the number 10 and not version 10.0.
  if (ParseNumber(text, -0x80000000LL, 0x7FFFFFFF, &number)) {
    *version = static_cast<SInt32>(number);
    return true;
  }
  if (!text.empty() && text[0] == '-') {
    // The sign is cut off and the rest read as a magnitude. The upper limit is 0x80000000, one
    // more than for positive numbers, because the lowest 32-bit value has no positive counterpart.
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
    // The first part may go up to 99 and the others up to 9, since each decimal digit gets four
    // bits of its own. An empty part, as in "10..2" or "10.2.", fails in ParseNumber.
    if (part.size() > 2 || !ParseNumber(part, 0, count == 0 ? 99 : 9, &value)) return false;
    parts[count++] = static_cast<int>(value);
    if (dot == std::string_view::npos) break;
    rest = rest.substr(dot + 1);
    // A dot after the third part announces a fourth, which the value has no room for.
    if (count == 3) return false;
  }
  if (count < 2) return false;
  *version = ((parts[0] / 10) << 12) | ((parts[0] % 10) << 8) | (parts[1] << 4) | parts[2];
  return true;
}

// Items of these locations name the absolute path of each of their nodes.
bool IsCustomLike(int location) {
  // Written as an exclusion, so a location added later is held to absolute paths until it is named
  // here.
  return location != InstallItem::kApplication && location != InstallItem::kScreenSaver;
}

// Why a node named name cannot be packaged, or null: the rule for every name packed
// (builder/NameRules.h), and for the path of a custom-like item a part "." or ".." or
// an empty last part, which name no object of their own.
const char* InstallNameRefusal(const PathString& name, bool isPath) {
  // A path must start with '/' or "~/" here; AddSource checks that first. Without it the prefix
  // removal below would cut into the name, or run past an empty one.
  if (isPath) {
    std::string_view rest(name);
    rest.remove_prefix(rest.compare(0, 2, "~/") == 0 ? 2 : 1);
    for (;;) {
      size_t slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      // An empty part is refused only at the end: "/Library/Fonts/" fails, while the doubled
      // separator in "/Library//Fonts" passes.
      if (part == "." || part == ".." || (part.empty() && slash == std::string_view::npos)) {
        return "the path must end in a name and hold no '.' or '..'";
      }
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }
  std::string_view last(name);
  // The naming rule applies to the last part of a path; the folders above it were only checked for
  // "." and ".." in the loop.
  if (isPath) last.remove_prefix(last.rfind('/') + 1);
  return PackagedNameRefusal(last);
}

constexpr const char kOneLanguageChoice[] =
    "give --languages or --no-default-languages, and only once";
constexpr const char kOneMode[] = "give one of --list, --verify and --new-key";

// Declared ahead because Option::apply takes a Parser while Parser's methods take an Option.
class Parser;

// One option of the command line: how --help shows it and what reading it does. The
// table below is the only place an option is defined; the parser and --help both come
// from it.
struct Option {
  // OptionsHelp compares this pointer and not the text, so all options of a section must use the
  // same constant.
  const char* section;    // the --help heading it is listed under
  // Must not be null, since FindOption compares with it and OptionsHelp reads its first character.
  const char* shortName;  // "-o", or "" when there is none
  const char* longName;   // "--output"
  // What --help calls its value, or null when it takes none. An option with a value
  // takes it as the next argument, after '=' (--jobs=4) or, short, attached (-j4).
  const char* value;
  const char* help;  // lines joined with '\n'
  // Applies the option; value is empty when it takes none. False once *error is set.
  bool (*apply)(Parser& parser, const std::string& option, const std::string& value);
  // Reading stops at this option and the rest of the command line is ignored.
  bool endsReading = false;
};

// Holds the state of one pass over the arguments. The functions in the option table work through
// its public methods, which write straight into the CommandLine and report a refusal by returning
// false with the error set. Use it for one Run only, since the open item and the waiting --as name
// are not reset.
class Parser {
 public:
  Parser(const std::vector<std::string>& args, const HostPath& currentFolder, CommandLine* out,
         std::string* error)
      : args_(args), currentFolder_(currentFolder), out_(out), error_(error) {}

  bool Run();

  BuildRequest& Build() { return out_->build; }
  CommandLine& Command() { return *out_; }

  // A refusal is one line, also when it quotes a name that holds control characters.
  bool Fail(const std::string& message) {
    *error_ = OneLine(message);
    // The result is constantly false, so a caller can refuse and leave with a single return.
    return false;
  }
  // The message is put together even when the condition holds, so it must not depend on the
  // failure having happened.
  bool Check(bool condition, const std::string& message) { return condition || Fail(message); }

  // An absolute host path from a command-line path, in the bytes it was given.
  bool MakePath(const std::string& text, HostPath* path) {
    if (text.empty()) return Fail("an empty path was given");
    // System calls take a path as a C string, which would end at the NUL and name a different
    // file.
    if (text.find('\0') != std::string::npos) return Fail("a path holds a NUL byte");
    *path = NormalisePath(text[0] == '/' ? text : currentFolder_.Bytes() + "/" + text);
    return true;
  }

  bool SetMode(CommandLine::Mode mode, const std::string& path) {
    // kBuild stands for no mode chosen yet, so a second mode option is refused, even the same one
    // again. --help and --version set the mode directly and so win over an earlier one.
    if (out_->mode != CommandLine::Mode::kBuild) return Fail(kOneMode);
    out_->mode = mode;
    out_->bundleShown = path;
    return MakePath(path, &out_->bundle);
  }

  // A comma-separated list of shipped translations, each by any of its folder names.
  bool Languages(const std::string& list, std::vector<std::string>* languages) {
    languages->clear();
    size_t start = 0;
    // The test is <= so that an empty list or a trailing comma still gets its last, empty turn;
    // start then becomes size + 1 and the loop ends.
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      const std::string name = list.substr(start, comma - start);
      start = comma + 1;
      // Empty names are skipped, so "fr,,de" is the same as "fr,de".
      if (name.empty()) continue;
      // The table's own name is stored below, not the spelling typed, so different folder names of
      // a language give the same entry.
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

  bool StartItem(const std::string& word) {
    int location = 0;
    if (!FindKeyword(LocationKeywords(), word, &location)) {
      return Fail("--item " + word + ": unknown location; use one of " +
                  KeywordList(LocationKeywords()));
    }
    ItemRequest item;
    item.location = location;
    out_->build.items.push_back(item);
    // Nothing closes an item again: from here on each PATH joins the latest --item, and the next
    // --item merely starts another.
    itemOpen_ = true;
    return true;
  }

  bool ItemKeyword(const std::string& option, const std::string& word,
                   std::span<const Keyword> table, int ItemRequest::*field) {
    int value = 0;
    // Before any --item there may be no item at all, and back() on an empty list is undefined.
    // Default items made for plain PATHs cannot be changed this way either.
    if (!itemOpen_) return Fail(option + " " + word + " must follow an --item");
    if (!FindKeyword(table, word, &value)) {
      return Fail(option + " " + word + ": unknown keyword; use one of " + KeywordList(table));
    }
    // field selects the member to set, which lets --domain and --replace share this code.
    out_->build.items.back().*field = value;
    return true;
  }

  bool InstallAs(const std::string& name) {
    // The typed name is kept for messages beside its converted form. A second --as before a PATH
    // replaces the first. As an empty name is refused, a non-empty pendingShown_ means that a name
    // is still waiting, which Run relies on.
    pendingShown_ = name;
    return Check(!name.empty(), "--as needs a name") &&
           Check(ToMacRoman(name, &pendingName_),
                 "--as " + name + ": the name cannot be written in Mac OS Roman") &&
           Check(std::none_of(name.begin(), name.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                 "--as: a name with a control character cannot be packaged");
  }

  bool AddSource(const std::string& text) {
    SourceRequest source;
    source.shown = text;
    if (!MakePath(text, &source.path)) return false;
    // Stays empty without --as. The waiting name is taken and cleared here, so it applies to one
    // PATH only.
    source.installName = pendingName_;
    // The refusals below quote the name as typed, so it is copied before being cleared.
    std::string name = pendingShown_;
    pendingName_.clear();
    pendingShown_.clear();
    // itemOpen_ stays false here, so two plain PATHs make two items, each with a single source.
    if (!itemOpen_) {
      // A path before any --item gets a default item of its own and is closed at once.
      out_->build.items.push_back(ItemRequest());
    }
    ItemRequest& item = out_->build.items.back();
    if (IsCustomLike(item.location)) {
      // More than two characters are needed, so a bare "~/" does not count as a place in the home
      // folder.
      bool inHome = source.installName.size() > 2 && source.installName.compare(0, 2, "~/") == 0;
      // These locations have no folder of their own to install into, so a PATH without --as is
      // refused as well as a relative name.
      if (source.installName.empty() || (source.installName[0] != '/' && !inHome)) {
        return Fail(text + ": items of location " + KeywordOf(LocationKeywords(), item.location) +
                    " install at absolute paths; give one with --as /PATH (or --as ~/PATH "
                    "in the user's home) before it");
      }
    } else if (source.installName.find('/') != PathString::npos || source.installName == "." ||
               source.installName == "..") {
      return Fail("--as " + name + ": give a plain name, without '/'");
    }
    if (!source.installName.empty()) {
      // Only a name given with --as is checked here. For a custom-like item the test above has
      // made sure that it starts with '/' or "~/", as InstallNameRefusal needs.
      const char* refusal = InstallNameRefusal(source.installName, IsCustomLike(item.location));
      if (refusal != nullptr) return Fail("--as " + name + ": " + refusal);
    }
    item.sources.push_back(source);
    return true;
  }

  // The application item an option of the desktop belongs to: the one open, or the
  // default item of the last PATH before any --item.
  bool ApplicationItem(const std::string& option) {
    if (out_->build.items.empty()) {
      return Fail(option + " must follow the application item (or PATH) it belongs to");
    }
    // The latest item counts, whatever came before: after a custom item is opened, an earlier
    // application item can no longer be reached.
    int location = out_->build.items.back().location;
    return Check(location == InstallItem::kApplication,
                 option + " belongs to an application item, not to an --item " +
                     KeywordOf(LocationKeywords(), location));
  }

  bool AddDesktopEntry(const std::string& option, const std::string& value) {
    HostPath entry;
    // Both checks come before the use of back(), as ApplicationItem is what makes sure that there
    // is an item.
    if (!MakePath(value, &entry) || !ApplicationItem(option)) return false;
    out_->build.items.back().desktopEntries.push_back(entry);
    return true;
  }

  bool AddCommand(const std::string& option, const std::string& text) {
    // The first '=' separates the two, so "tool=bin/a=b" is the command tool for bin/a=b. Without
    // an '=' both parts end up empty.
    size_t equals = text.find('=');
    CommandRequest command;
    command.shown = text;
    std::string name = text.substr(0, equals == std::string::npos ? 0 : equals);
    std::string target = equals == std::string::npos ? std::string() : text.substr(equals + 1);
    // The checks stop at the first failure, and their order matters: the conversion fills
    // command.name and command.target, which the two checks after it read.
    if (!Check(equals != std::string::npos && !name.empty() && !target.empty(),
               option + " " + text + ": give NAME=PATH") ||
        !Check(ToMacRoman(name, &command.name) && ToMacRoman(target, &command.target),
               option + " " + text + ": the name cannot be written in Mac OS Roman") ||
        !Check(IsCommandName(command.name),
               option + " " + text +
                   ": the name must be a plain name, without '/', not starting with '-' or '.'") ||
        !Check(IsInsidePath(command.target),
               option + " " + text +
                   ": PATH must be relative to the item's folder, without '.' or '..'") ||
        !ApplicationItem(option)) {
      return false;
    }
    // Names must be unique over all items, not just within this one. The converted names are
    // compared.
    for (const ItemRequest& item : out_->build.items) {
      for (const CommandRequest& other : item.commands) {
        if (other.name == command.name) return Fail(option + " " + name + " is given twice");
      }
    }
    out_->build.items.back().commands.push_back(command);
    return true;
  }

  static bool ValidIdentifier(const std::string& id) {
    if (id.empty()) return false;
    for (char c : id) {
      // Plain ASCII ranges, independent of the locale: "com.example.tool-2" passes,
      // "com.example.my_tool" does not because of the underscore.
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.';
      if (!ok) return false;
    }
    return true;
  }

 private:
  // The option args_[index_] names, as it was spelled without its value, and its value;
  // false (told) when it is unknown or its value is missing or not wanted.
  bool ReadOption(const Option** option, std::string* name, std::string* value);
  // The checks that need the complete build request; Run calls it last.
  bool FinishBuild();

  // A reference, so the caller's arguments must outlive the Parser.
  const std::vector<std::string>& args_;
  HostPath currentFolder_;
  CommandLine* out_;
  std::string* error_;
  // Shared by Run and ReadOption: the latter moves it on when a value is an argument of its own.
  size_t index_ = 0;
  // Whether an --item has been seen, not whether the item list is non-empty: plain PATHs add items
  // without setting it.
  bool itemOpen_ = false;
  // The name from --as in Mac OS Roman, waiting for the next PATH.
  PathString pendingName_;
  std::string pendingShown_;
};

// Where a path option keeps its path.
template <HostPath BuildRequest::*field>
bool BuildPath(Parser& p, const std::string&, const std::string& value) {
  // An option given twice keeps the last path. The member is a template argument, so each use is a
  // plain function that fits Option::apply.
  return p.MakePath(value, &(p.Build().*field));
}

constexpr const char kOutput[] = "Output:";
constexpr const char kItems[] =
    "Items (each --item starts a top-level item; the PATHs after it are what it installs;\n"
    "PATHs before any --item each get an application item of their own):";
constexpr const char kDesktop[] =
    "On the desktop (for the application item they follow, of current_user or all_users):";
constexpr const char kSources[] = "Sources:";
constexpr const char kSettings[] = "Settings:";
constexpr const char kResources[] = "Resources:";
constexpr const char kInspecting[] = "Inspecting:";

// Options of a section must stand together, because OptionsHelp prints a heading each time the
// section changes. The functions capture nothing, which lets them convert to the plain pointer in
// apply; what they need comes through the Parser.
const Option kOptions[] = {
    {kOutput, "-o", "--output", "BUNDLE.app", "the bundle to make; it must not exist yet",
     [](Parser& p, const std::string&, const std::string& value) {
       // The path as typed is kept for the messages of FinishBuild, as the other one is made
       // absolute.
       p.Build().outputShown = value;
       return p.MakePath(value, &p.Build().output);
     }},
    {kOutput, "", "--single-file", nullptr,
     "make one executable file, -o NAME.run, that holds the\n"
     "whole bundle: started (./NAME.run or sh NAME.run) it\n"
     "checks and unpacks it and runs its Installer",
     [](Parser& p, const std::string&, const std::string&) {
       // This changes the ending FinishBuild asks of the output name. It is checked there, so -o
       // may come before or after.
       p.Build().singleFile = true;
       return true;
     }},
    {kOutput, "-f", "--force", nullptr, "replace BUNDLE.app when it exists",
     [](Parser& p, const std::string&, const std::string&) { return p.Build().force = true; }},
    {kOutput, "-j", "--jobs", "N", "compress with N threads (default: one per processor)",
     [](Parser& p, const std::string& option, const std::string& value) {
       long long jobs = 0;
       bool ok = p.Check(ParseNumber(value, 1, 1024, &jobs),
                         option + " needs a number of threads from 1 to 1024");
       // After a refused number this stores 0, but returning false ends the parsing with the
       // error.
       p.Build().jobs = static_cast<int>(jobs);
       return ok;
     }},
    {kOutput, "", "--archive", nullptr,
     "put every payload into one file, payloads.dat (done\n"
     "by itself above 100 files); older Installers refuse it",
     [](Parser& p, const std::string&, const std::string&) {
       p.Build().payloadForm = PayloadPacker::Form::kArchive;
       return true;
     }},
    {kOutput, "-q", "--quiet", nullptr, "print only errors and warnings (no progress)",
     [](Parser& p, const std::string&, const std::string&) { return p.Build().quiet = true; }},

    {kItems, "", "--item", "LOCATION",
     "application, screensaver, custom, desktop, startup, shutdown",
     [](Parser& p, const std::string&, const std::string& value) { return p.StartItem(value); }},
    {kItems, "", "--domain", "DOMAIN",
     "current_user (default), all_users, system, network, classic",
     [](Parser& p, const std::string& option, const std::string& value) {
       return p.ItemKeyword(option, value, DomainKeywords(), &ItemRequest::domain);
     }},
    {kItems, "", "--replace", "POLICY",
     "always (default), never, if_newer: what to do with an\n"
     "object that is already there",
     [](Parser& p, const std::string& option, const std::string& value) {
       return p.ItemKeyword(option, value, ReplaceKeywords(), &ItemRequest::replace);
     }},
    {kItems, "", "--as", "NAME",
     "install the next PATH under NAME; for custom, desktop,\n"
     "startup and shutdown items NAME is the absolute path to\n"
     "install at, and every PATH of such an item needs one;\n"
     "~/PATH there is in the installing user's home",
     [](Parser& p, const std::string&, const std::string& value) { return p.InstallAs(value); }},

    {kDesktop, "", "--desktop-entry", "FILE",
     "a desktop entry (checked as desktop validators do) for\n"
     "the menus; relative paths in Exec, TryExec, Path and\n"
     "Icon are inside the item's folder (repeatable)",
     [](Parser& p, const std::string& option, const std::string& value) {
       return p.AddDesktopEntry(option, value);
     }},
    {kDesktop, "", "--command", "NAME=PATH",
     "a command NAME on the user's PATH that starts PATH, a\n"
     "program inside the item's folder (repeatable)",
     [](Parser& p, const std::string& option, const std::string& value) {
       return p.AddCommand(option, value);
     }},
    {kDesktop, "", "--icon-png", "FILE.png",
     "the desktop entry's icon: a square PNG, one per size\n"
     "(repeatable)",
     [](Parser& p, const std::string&, const std::string& value) {
       HostPath picture;
       bool ok = p.MakePath(value, &picture);
       // Added even when the path was refused, as the returned false ends the parsing anyway.
       p.Build().iconPngs.push_back(picture);
       return ok;
     }},

    {kSources, "", "--exclude", "GLOB",
     "leave out what matches GLOB (repeatable): a pattern with\n"
     "'/' is matched against the path inside each PATH, one\n"
     "without against each name ('*.o', 'build/*')",
     [](Parser& p, const std::string&, const std::string& value) {
       p.Build().excludes.push_back(value);
       return p.Check(!value.empty(), "--exclude needs a pattern");
     }},
    {kSources, "", "--exclude-vcs", nullptr, "leave out .git, .svn, .hg, CVS and .DS_Store",
     [](Parser& p, const std::string&, const std::string&) {
       // These join the patterns of --exclude in one list. None holds a '/', so by the rule of
       // --exclude each is matched against names at any depth.
       for (const char* name : {".git", ".svn", ".hg", "CVS", ".DS_Store"}) {
         p.Build().excludes.push_back(name);
       }
       return true;
     }},
    {kSources, "", "--follow-links", nullptr, "pack what symbolic links lead to, not the links",
     [](Parser& p, const std::string&, const std::string&) {
       // The value of the assignment is true, which serves as the success result.
       return p.Build().followLinks = true;
     }},
    {kSources, "", "--allow-outside-links", nullptr,
     "keep links that are absolute or lead out of their PATH\n"
     "(refused by default)",
     [](Parser& p, const std::string&, const std::string&) {
       return p.Build().allowOutsideLinks = true;
     }},

    {kSettings, "", "--steps", "PAGES",
     "the wizard's pages: names joined with commas from readme,\n"
     "license, message1, message2, install, finish, or all, or\n"
     "a number (126 or 0x7e); default: install,finish and the\n"
     "readme and license pages when those texts are given",
     [](Parser& p, const std::string&, const std::string& value) {
       // Recorded separately because 0 is a valid number for --steps and so cannot stand for "not
       // given".
       p.Build().stepsGiven = true;
       return p.Check(ParseSteps(value, &p.Build().steps),
                      "--steps " + value + ": give a number or page names from " +
                          KeywordList(PageKeywords()) + ", all");
     }},
    {kSettings, "", "--silent", nullptr, "install at once, without any window",
     [](Parser& p, const std::string&, const std::string&) {
       p.Build().silent = 1;
       return true;
     }},
    {kSettings, "", "--closing-script", nullptr, "after installing, open the screen saver settings",
     [](Parser& p, const std::string&, const std::string&) {
       p.Build().runEndScript = 1;
       return true;
     }},
    {kSettings, "", "--min-os-version", "V", "stored in the package: 10.2, 0x1020 or 4128",
     [](Parser& p, const std::string&, const std::string& value) {
       return p.Check(ParseVersion(value, &p.Build().minOsVersion),
                      "--min-os-version " + value + ": give a version such as 10.2 or a number");
     }},

    {kResources, "", "--readme", "FILE", "text of the read-me page (ReadMe.txt)",
     BuildPath<&BuildRequest::readme>},
    {kResources, "", "--license", "FILE", "text of the license page (License.txt)",
     BuildPath<&BuildRequest::license>},
    {kResources, "", "--splash", "FILE.png", "picture of the splash window (splash.png)",
     BuildPath<&BuildRequest::splash>},
    {kResources, "", "--lproj", "DIR",
     "a language folder NAME.lproj to copy (repeatable); without\n"
     "an English Localizable.strings the default English texts\n"
     "are added",
     [](Parser& p, const std::string&, const std::string& value) {
       HostPath folder;
       bool ok = p.MakePath(value, &folder);
       p.Build().languageFolders.push_back(folder);
       return ok;
     }},
    {kResources, "", "--languages", "LIST",
     "the shipped translations of the installer's own texts to\n"
     "add, joined with commas (fr,de,ja ...); default: all of\n"
     "them, listed below; a --lproj folder of the same\n"
     "language with a Localizable.strings replaces one",
     [](Parser& p, const std::string&, const std::string& value) {
       // The flag is tested before it is set, so a second language option of either kind is
       // refused. The && keeps the list from being replaced in that case.
       bool ok = p.Check(!p.Build().languagesGiven, kOneLanguageChoice) &&
                 p.Languages(value, &p.Build().languages);
       p.Build().languagesGiven = true;
       return ok;
     }},
    {kResources, "", "--no-default-languages", nullptr,
     "add none of them (English is always there)",
     [](Parser& p, const std::string&, const std::string&) {
       bool ok = p.Check(!p.Build().languagesGiven, kOneLanguageChoice);
       // The flag with an empty list means no translations, whereas an empty list without the flag
       // leaves the default.
       p.Build().languagesGiven = true;
       p.Build().languages.clear();
       return ok;
     }},
    {kResources, "", "--icon", "FILE",
     "the bundle's icon, which its windows show: an icon\n"
     "family (.icns), or a square PNG of 16, 32, 64, 128,\n"
     "256, 512 or 1024 pixels made into one (installer.icns)",
     BuildPath<&BuildRequest::icon>},
    {kResources, "", "--name", "NAME", "CFBundleName (default: the bundle's name without .app)",
     [](Parser& p, const std::string&, const std::string& value) {
       p.Build().bundleName = value;
       return p.Check(!value.empty(), "--name is empty");
     }},
    {kResources, "", "--identifier", "ID", "CFBundleIdentifier (default: made from the name)",
     [](Parser& p, const std::string&, const std::string& value) {
       p.Build().identifier = value;
       return p.Check(Parser::ValidIdentifier(value),
                      "--identifier " + value + ": use letters, digits, '-' and '.'");
     }},
    {kResources, "", "--region", "LANGUAGE", "CFBundleDevelopmentRegion (default: English)",
     [](Parser& p, const std::string&, const std::string& value) {
       p.Build().region = value;
       return p.Check(!value.empty(), "--region is empty");
     }},
    {kResources, "", "--bundle-version", "VERSION",
     "CFBundleVersion and CFBundleShortVersionString",
     [](Parser& p, const std::string&, const std::string& value) {
       p.Build().bundleVersion = value;
       // '<', '>' and '&' are refused too, as they are markup in XML, the text form of a property
       // list.
       return p.Check(!value.empty() && value.find_first_of(" \t\n\r<>&") == std::string::npos,
                      "--bundle-version needs a version without spaces, such as 1.2.3");
     }},
    {kResources, "", "--installer", "PATH",
     "the Installer executable to put in the bundle, with its\n"
     "window module and runtime/ folder beside it (default:\n"
     "the one that comes with mkinstaller)",
     BuildPath<&BuildRequest::installer>},

    {kInspecting, "", "--list", "BUNDLE.app",
     "print the settings, the item tree with payload names\n"
     "and sizes, and what goes on the desktop (of a single\n"
     "file NAME.run too)",
     [](Parser& p, const std::string&, const std::string& value) {
       return p.SetMode(CommandLine::Mode::kList, value);
     }},
    {kInspecting, "", "--verify", "BUNDLE.app",
     "check every file against the bundle's manifest, every\n"
     "payload, text and strings table (of a single file\n"
     "NAME.run too); exit status 1 when anything is wrong",
     [](Parser& p, const std::string&, const std::string& value) {
       return p.SetMode(CommandLine::Mode::kVerify, value);
     }},
    {kInspecting, "", "--key", "PUBFILE",
     "with --verify: also check the manifest's signature (and\n"
     "a single file's own, over all of it)",
     [](Parser& p, const std::string&, const std::string& value) {
       // Accepted in any mode here; Run tests at the end that --verify was given, so the two may
       // come in either order.
       return p.MakePath(value, &p.Command().verifyKey);
     }},
    {kInspecting, "", "--sign", "KEYFILE",
     "sign the manifest of the bundle built with that key\n"
     "(and a single file as a whole)",
     BuildPath<&BuildRequest::signingKey>},
    {kInspecting, "", "--new-key", "FILE",
     "make a signing key: FILE (secret, mode 0600) and\n"
     "FILE.pub (to give to --key)",
     [](Parser& p, const std::string&, const std::string& value) {
       // SetMode stores its path in the bundle field, so in this mode that field names the key
       // file to make.
       return p.SetMode(CommandLine::Mode::kNewKey, value);
     }},
    {kInspecting, "-h", "--help", nullptr, "print this text",
     [](Parser& p, const std::string&, const std::string&) {
       // Reading ends here and Run returns at once, skipping the final checks, so "--as x --help"
       // still shows the help. An error in an earlier argument is reported instead.
       p.Command().mode = CommandLine::Mode::kHelp;
       return true;
     },
     true},
    {kInspecting, "", "--version", nullptr, "print the version",
     [](Parser& p, const std::string&, const std::string&) {
       p.Command().mode = CommandLine::Mode::kVersion;
       return true;
     },
     true},
};

// Names must match in full; abbreviations are not accepted. An empty short name never matches,
// since ReadOption passes at least two characters.
const Option* FindOption(std::string_view name) {
  for (const Option& option : kOptions) {
    if (name == option.longName || name == option.shortName) return &option;
  }
  return nullptr;
}

bool Parser::ReadOption(const Option** found, std::string* spelled, std::string* value) {
  const std::string& arg = args_[index_];
  std::string& name = *spelled;
  name = arg;
  // Optional, to keep "--name=", which has an empty value, apart from "--name", which takes the
  // next argument.
  std::optional<std::string> attached;
  if (arg.compare(0, 2, "--") == 0) {
    // Only the first '=' splits, so "--command=tool=bin/x" has the value "tool=bin/x".
    size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name.resize(equals);
      attached = arg.substr(equals + 1);
    }
  } else if (arg.size() > 2) {
    // Everything after the letter is the value: "-j4" gives "4", but "-j=4" gives "=4", which
    // --jobs refuses.
    name.resize(2);  // -j4: the short options with a value take it attached too
    attached = arg.substr(2);
  }
  const Option* option = FindOption(name);
  // Short options cannot be joined: "-fq" would give -f the value "q" and is therefore reported as
  // unknown.
  if (option == nullptr || (attached && option->value == nullptr && name.size() == 2)) {
    return Fail("unknown option " + arg + " (see --help)");
  }
  *found = option;
  // Such an option takes no value and none is looked for, so value stays empty.
  if (option->endsReading) return true;
  if (option->value == nullptr) return Check(!attached, name + " takes no value");
  // The next argument is taken whatever it looks like: in "-o --force" the output is named
  // "--force".
  if (attached) {
    *value = *attached;
  } else if (index_ + 1 < args_.size()) {
    *value = args_[++index_];
  } else {
    return Fail(name + " needs a value");
  }
  return true;
}

bool Parser::Run() {
  for (index_ = 0; index_ < args_.size(); ++index_) {
    const std::string& arg = args_[index_];
    // Everything after "--" is a source, which allows paths that start with '-'.
    if (arg == "--") {
      for (++index_; index_ < args_.size(); ++index_) {
        if (!AddSource(args_[index_])) return false;
      }
      break;
    }
    // A lone "-" counts as a path too. An empty argument also goes to AddSource, where MakePath
    // refuses it.
    if (arg.size() < 2 || arg[0] != '-') {
      if (!AddSource(arg)) return false;
      continue;
    }
    const Option* option = nullptr;
    std::string name;
    std::string value;
    // May move index_ past a separate value, so arg must not be taken for the current argument
    // afterwards.
    if (!ReadOption(&option, &name, &value)) return false;
    if (!option->apply(*this, name, value)) return false;
    if (option->endsReading) return true;
  }
  // Checked at the end because options may stand between --as and its PATH.
  if (!pendingShown_.empty()) return Fail("--as " + pendingShown_ + " is not followed by a PATH");
  if (!out_->verifyKey.empty() && out_->mode != CommandLine::Mode::kVerify) {
    return Fail("--key goes with --verify");
  }
  // The modes use the path kept by SetMode, so an output or a source beside them has no meaning
  // and is refused.
  if (out_->mode != CommandLine::Mode::kBuild) {
    if (!out_->build.output.empty() || !out_->build.items.empty()) {
      return Fail("--list, --verify and --new-key take one path and nothing to build");
    }
    return true;
  }
  return FinishBuild();
}

bool Parser::FinishBuild() {
  BuildRequest& build = out_->build;
  // The output must be known before its name is examined below. With no arguments at all the user
  // is pointed to --help instead.
  if (build.output.empty()) {
    if (args_.empty()) return Fail("nothing to do (see --help)");
    return Fail("no output bundle: give one with -o BUNDLE.app");
  }
  std::string_view name = build.output.Name();
  std::string_view extension = build.singleFile ? ".run" : ".app";
  // Both endings are four characters long, hence the fixed 4, and a name that is nothing but the
  // ending is refused. The comparison heeds case, so "X.APP" fails; "X.app/" passes because
  // MakePath has removed the '/'.
  if (name.size() <= 4 || name.compare(name.size() - 4, 4, extension) != 0) {
    return Fail(build.outputShown + (build.singleFile
                                         ? ": with --single-file the output must be a file "
                                           "name ending in .run"
                                         : ": the output must be a bundle name ending in .app"));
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
    // Only an explicit --item can be left empty, since a default item is made together with its
    // PATH.
    if (item.sources.empty()) {
      return Fail("an --item " + KeywordOf(LocationKeywords(), item.location) +
                  " has no PATH after it");
    }
    // Tested here and not in AddCommand, because --domain may still follow --command or
    // --desktop-entry.
    bool onDesktop = !item.desktopEntries.empty() || !item.commands.empty();
    if (onDesktop && item.domain != InstallItem::kCurrentUser &&
        item.domain != InstallItem::kAllUsers) {
      return Fail(
          "--desktop-entry and --command need an item of domain current_user or all_users, not " +
          KeywordOf(DomainKeywords(), item.domain));
    }
  }
  // The icons belong to the build as a whole, so a desktop entry on any one item is enough.
  if (!build.iconPngs.empty() &&
      std::none_of(build.items.begin(), build.items.end(),
                   [](const ItemRequest& item) { return !item.desktopEntries.empty(); })) {
    return Fail("--icon-png is the icon of a desktop entry: give --desktop-entry too");
  }
  return true;
}

// The option list of --help, section by section in the table's order; each help text
// starts in one column, its further lines below it.
std::string OptionsHelp() {
  constexpr size_t kHelpColumn = 28;
  std::string text;
  const char* section = nullptr;
  for (const Option& option : kOptions) {
    // A comparison of pointers, which works because the options of a section share one constant.
    if (option.section != section) {
      section = option.section;
      text += std::string("\n") + section + "\n";
    }
    std::string label = "  ";
    if (*option.shortName != '\0') label += std::string(option.shortName) + ", ";
    label += option.longName;
    if (option.value != nullptr) label += std::string(" ") + option.value;
    // A label of up to 26 characters is padded to the column and keeps at least two spaces: "  -j,
    // --jobs N" has 14 and gets 14 more. A longer label stands alone, with its help starting on
    // the next line.
    label += label.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - label.size(), ' ')
                                             : "\n" + std::string(kHelpColumn, ' ');
    std::string_view help(option.help);
    // Each turn copies one line with its line feed and indents the next; the last line, which has
    // none, is added after the loop.
    for (size_t end; (end = help.find('\n')) != std::string_view::npos;) {
      label += std::string(help.substr(0, end + 1)) + std::string(kHelpColumn, ' ');
      help.remove_prefix(end + 1);
    }
    text += label + std::string(help) + "\n";
  }
  return text;
}

// Written by hand, unlike the option list, so a new mode or a changed synopsis must be entered
// here as well.
constexpr const char kUsageHead[] =
    "Usage:\n"
    "  mkinstaller [OPTIONS] -o BUNDLE.app [--item LOCATION [--domain D] [--replace R]] PATH...\n"
    "  mkinstaller [OPTIONS] --single-file -o NAME.run [...] PATH...\n"
    "  mkinstaller --list BUNDLE.app|NAME.run\n"
    "  mkinstaller --verify BUNDLE.app|NAME.run [--key PUBFILE]\n"
    "  mkinstaller --new-key FILE\n"
    "\n"
    "Builds an installer bundle that installs the files and folders PATH..., with their\n"
    "data forks, resource forks and Finder information (read from AppleDouble ._NAME\n"
    "sidecars beside them).\n";

constexpr const char kUsageTail[] =
    "\n"
    "Exit status: 0 done, 1 a verified bundle has problems, 2 bad input or a failed build.\n";

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, const HostPath& currentFolder,
                      CommandLine* out, std::string* error) {
  *out = CommandLine();
  // Set after the reset above, which clears whatever an earlier parse left in *out.
  out->build.currentFolder = currentFolder;
  // The Parser lives only for this statement, so its references to args, out and error cannot
  // outlast them.
  return Parser(args, currentFolder, out, error).Run();
}

const char* UsageText() {
  // Built at the first call and kept until the program ends, so the returned pointer stays valid
  // and must not be freed.
  static const std::string text = std::string(kUsageHead) + OptionsHelp() + kUsageTail +
                                  "\nShipped translations: " + ShippedLanguageList() + ".\n";
  return text.c_str();
}

// Used by the help text and by the refusal of an unknown language, so both name the same set.
std::string ShippedLanguageList() {
  std::string list;
  for (const auto& table : ShippedStringsTables()) {
    if (!list.empty()) list += ", ";
    list += table.language;
  }
  return list;
}
