/*
 * Checks desktop entries, rewrites them for an installed folder, and reads single values and
 * command lines out of them. The three functions that take a whole entry go through it with
 * SplitLines and ReadLine, whose results are views into the caller's text, and resolve escapes
 * when a value is needed. An Exec value has two layers: Unescape undoes the escapes of the file
 * format, then ParseExec undoes the quoting of arguments; writing goes the other way,
 * QuoteArgument before Escape. The check gathers the groups first, then tests what depends on
 * several lines.
 */
#include "package/DesktopEntry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "platform/text/TextEncoding.h"

namespace {

constexpr std::string_view kMainGroup = "Desktop Entry";
constexpr std::string_view kActionPrefix = "Desktop Action ";
// Marks a placed entry: PlaceDesktopEntry drops a marker it finds in the text and writes the
// caller's.
constexpr std::string_view kMarkerKey = "X-Installer-Bundle";

// Decides what CheckValue demands of a value and whether its key may carry a [locale]: the two
// locale kinds and kIconString may, the others may not.
enum class Kind { kString, kLocaleString, kIconString, kBoolean, kStrings, kLocaleStrings };

struct KeySpec {
  std::string_view key;
  Kind kind;
};

constexpr std::array kKeys = {
    KeySpec{"Type", Kind::kString},
    KeySpec{"Version", Kind::kString},
    KeySpec{"Name", Kind::kLocaleString},
    KeySpec{"GenericName", Kind::kLocaleString},
    KeySpec{"NoDisplay", Kind::kBoolean},
    KeySpec{"Comment", Kind::kLocaleString},
    KeySpec{"Icon", Kind::kIconString},
    KeySpec{"Hidden", Kind::kBoolean},
    KeySpec{"OnlyShowIn", Kind::kStrings},
    KeySpec{"NotShowIn", Kind::kStrings},
    KeySpec{"DBusActivatable", Kind::kBoolean},
    KeySpec{"TryExec", Kind::kString},
    KeySpec{"Exec", Kind::kString},
    KeySpec{"Path", Kind::kString},
    KeySpec{"Terminal", Kind::kBoolean},
    KeySpec{"Actions", Kind::kStrings},
    KeySpec{"MimeType", Kind::kStrings},
    KeySpec{"Categories", Kind::kStrings},
    KeySpec{"Implements", Kind::kStrings},
    KeySpec{"Keywords", Kind::kLocaleStrings},
    KeySpec{"StartupNotify", Kind::kBoolean},
    KeySpec{"StartupWMClass", Kind::kString},
    KeySpec{"URL", Kind::kString},
    KeySpec{"PrefersNonDefaultGPU", Kind::kBoolean},
    KeySpec{"SingleMainWindow", Kind::kBoolean},
};

// The keys an action group may hold.
constexpr std::array<std::string_view, 3> kActionKeys = {"Name", "Icon", "Exec"};

const KeySpec* FindKey(std::string_view key) {
  for (const KeySpec& spec : kKeys) {
    if (spec.key == key) return &spec;
  }
  return nullptr;
}

// The decoded text is thrown away; only whether decoding succeeds matters.
bool IsUtf8(std::string_view text) {
  std::u16string units;
  return platform::text::DecodeUtf8(text, &units);
}

// One line of an entry, as the format splits it.
struct Line {
  enum Type { kBlank, kComment, kGroup, kPair, kBad } type = kBlank;
  std::string_view group;   // of kGroup
  std::string_view key;     // of kPair
  std::string_view locale;  // of kPair, without brackets; empty when none
  std::string_view value;   // of kPair, escaped as written
};

// Plain ranges instead of isalnum, so the answer does not depend on the process's locale and bytes
// from 0x80 up are refused.
bool KeyCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool LocaleCharacter(char c) { return KeyCharacter(c) || c == '_' || c == '.' || c == '@'; }

// Splits without copying, so text must outlive the result. Spaces around '=' are dropped, those at
// the end of the value stay: "Name[de] = Foo" gives key "Name", locale "de" and value "Foo". A
// line of spaces alone is kBad, not kBlank.
Line ReadLine(std::string_view text) {
  Line line;
  if (text.empty()) return line;
  if (text[0] == '#') {
    line.type = Line::kComment;
    return line;
  }
  if (text[0] == '[') {
    // Set before the tests, so that each early return below reports a bad line; the type changes
    // once the header has passed.
    line.type = Line::kBad;
    if (text.back() != ']' || text.size() < 3) return line;
    line.group = text.substr(1, text.size() - 2);
    if (line.group.find_first_of("[]") != std::string_view::npos) return line;
    line.type = Line::kGroup;
    return line;
  }
  line.type = Line::kBad;
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  std::string_view name = text.substr(0, equals);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string_view value = text.substr(equals + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  size_t bracket = name.find('[');
  line.key = name.substr(0, bracket);
  if (bracket != std::string_view::npos) {
    // The part from '[' on must hold at least one character between the brackets: "Name[]" leaves
    // 2 and is refused.
    if (name.back() != ']' || name.size() - bracket < 3) return line;
    line.locale = name.substr(bracket + 1, name.size() - bracket - 2);
    if (!std::all_of(line.locale.begin(), line.locale.end(), LocaleCharacter)) return line;
  }
  if (line.key.empty() || !std::all_of(line.key.begin(), line.key.end(), KeyCharacter)) {
    return line;
  }
  line.value = value;
  line.type = Line::kPair;
  return line;
}

// A line feed ends a line rather than starting one: "a\nb\n" gives two lines, not three, while an
// empty line in the middle is kept. Carriage returns stay in the line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The value with the format's escapes resolved; one it does not name stays as written,
// as desktops keep it. In lists "\;" is a ';' inside an element, kept escaped for the
// split that follows.
void Unescape(std::string_view value, bool list, std::string* out) {
  out->clear();
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      *out += value[i];
      continue;
    }
    // A backslash at the very end escapes nothing and is kept.
    if (++i == value.size()) {
      *out += '\\';
      break;
    }
    switch (value[i]) {
      case 's':
        *out += ' ';
        break;
      case 'n':
        *out += '\n';
        break;
      case 't':
        *out += '\t';
        break;
      case 'r':
        *out += '\r';
        break;
      // In a list the pair stays doubled, so that SplitList can tell an escaped backslash before a
      // separator from an escaped ';'.
      case '\\':
        *out += list ? "\\\\" : "\\";
        break;
      case ';':
        *out += "\\;";
        break;
      default:
        *out += '\\';
        *out += value[i];
        break;
    }
  }
}

// For single values, not lists, as a ';' is left alone. Only a space at the start needs "\s",
// because ReadLine drops leading spaces and no others of the value.
std::string Escape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == ' ' && i == 0) {
      out += "\\s";
    } else {
      out += c;
    }
  }
  return out;
}

// The elements of a list value, escaped as read by Unescape with list set.
std::vector<std::string> SplitList(std::string_view value) {
  std::vector<std::string> items;
  std::string item;
  for (size_t i = 0; i < value.size(); ++i) {
    // An escaped character joins the element whatever it is: "a\;b;c;" gives "a;b" and "c".
    if (value[i] == '\\' && i + 1 < value.size()) {
      item += value[++i];
    } else if (value[i] == ';') {
      items.push_back(item);
      item.clear();
    } else {
      item += value[i];
    }
  }
  // The ';' after the last element is optional and adds no empty element; an empty one between two
  // separators is kept.
  if (!item.empty()) items.push_back(item);
  return items;
}

// Shared by both directions: ParseExec refuses these outside quotes, and QuoteArgument quotes a
// text that holds one of them.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// One argument of an Exec line: its text with the quoting undone (field codes still in
// it) and where it ends in the line.
struct ExecArgument {
  std::string text;
  bool quoted = false;
  // PlaceExec copies the line from here on unchanged.
  size_t end = 0;
};

// Splits exec into arguments; false with a reason for quoting that is not sound.
bool ParseExec(std::string_view exec, std::vector<ExecArgument>* arguments, std::string* why) {
  arguments->clear();
  size_t i = 0;
  while (true) {
    while (i < exec.size() && exec[i] == ' ') ++i;
    if (i == exec.size()) break;
    ExecArgument argument;
    // Quoting covers a whole argument, from its first character to the closing quote. An empty
    // pair of quotes is an argument too, with empty text.
    if (exec[i] == '"') {
      argument.quoted = true;
      ++i;
      bool closed = false;
      while (i < exec.size()) {
        char c = exec[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          if (i == exec.size() || std::strchr("\"`$\\", exec[i]) == nullptr) {
            *why = "a '\\' inside quotes escapes only '\"', '`', '$' and '\\'";
            return false;
          }
          // The escaped character goes into the text without its backslash.
          c = exec[i++];
        } else if (c == '"' || c == '`' || c == '$') {
          *why = "a quoted argument must escape '`' and '$' with '\\'";
          return false;
        }
        argument.text += c;
      }
      if (!closed) {
        *why = "a quote is not closed";
        return false;
      }
      // Something like "a"b is refused instead of being joined into one argument.
      if (i < exec.size() && exec[i] != ' ') {
        *why = "a quoted argument must be followed by a space";
        return false;
      }
    } else {
      while (i < exec.size() && exec[i] != ' ') {
        if (kReserved.find(exec[i]) != std::string_view::npos) {
          *why = std::string("the reserved character '") + exec[i] +
                 "' must be inside a quoted argument";
          return false;
        }
        argument.text += exec[i++];
      }
    }
    // One past the last character, closing quote included, so the space that follows belongs to
    // the rest of the line.
    argument.end = i;
    arguments->push_back(std::move(argument));
  }
  if (arguments->empty()) {
    *why = "it names no program";
    return false;
  }
  return true;
}

constexpr std::string_view kFieldCodes = "fFuUick";
// Deprecated codes of the format; CheckFieldCodes still accepts them, and SplitExecLine drops them
// like the current ones.
constexpr std::string_view kOldFieldCodes = "dDnNvm";

// Checks the field codes of the arguments (a code in the program itself, one of f, F,
// u and U more than once).
bool CheckFieldCodes(const std::vector<ExecArgument>& arguments, std::string* why) {
  int fileCodes = 0;
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::string& text = arguments[index].text;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '%') continue;
      // Steps onto the character after '%', so a pair is consumed together: "%%f" is a percent
      // sign and a plain f, not a file code.
      if (++i == text.size()) {
        *why = "a '%' ends an argument: write '%%' for a '%'";
        return false;
      }
      char code = text[i];
      if (code == '%') continue;
      if (kFieldCodes.find(code) == std::string_view::npos &&
          kOldFieldCodes.find(code) == std::string_view::npos) {
        *why = std::string("%") + code + " is not a field code";
        return false;
      }
      // Argument 0 is the program. It may hold "%%", which was passed over above, but no code to
      // be filled in at launch.
      if (index == 0) {
        *why = "the program's name holds a field code";
        return false;
      }
      // The count runs over all arguments, so "app %f %u" fails at its second code.
      if (std::strchr("fFuU", code) != nullptr && ++fileCodes > 1) {
        *why = "only one of %f, %F, %u and %U may be used";
        return false;
      }
    }
  }
  return true;
}

// Tests the value with its escapes resolved, not as written, and leaves why alone when it passes.
bool CheckValue(const KeySpec& spec, std::string_view raw, std::string* why) {
  bool list = spec.kind == Kind::kStrings || spec.kind == Kind::kLocaleStrings;
  std::string value;
  Unescape(raw, list, &value);
  if (spec.kind == Kind::kBoolean && value != "true" && value != "false") {
    *why = "the value must be true or false";
    return false;
  }
  // The locale kinds and icons are exempt; the whole text was already checked to be UTF-8.
  if ((spec.kind == Kind::kString || spec.kind == Kind::kStrings) &&
      std::any_of(value.begin(), value.end(), [](char c) { return c & 0x80; })) {
    *why = "the value must be ASCII";
    return false;
  }
  // The value has lost one layer of escapes by now: "\\$" in quotes in the file arrives here as
  // "\$" in quotes, which ParseExec reads as a single '$'.
  if (spec.key == "Exec") {
    std::vector<ExecArgument> arguments;
    if (!ParseExec(value, &arguments, why) || !CheckFieldCodes(arguments, why)) {
      *why = "Exec: " + *why;
      return false;
    }
  }
  if (spec.key == "Version") {
    static const std::set<std::string_view> known = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5"};
    if (known.count(value) == 0) {
      *why = "Version " + value + " is not a version of the format (1.0 to 1.5)";
      return false;
    }
  }
  return true;
}

std::string LineError(size_t number, const std::string& why) {
  return "line " + std::to_string(number) + ": " + why;
}

// Views into the text being checked, except for the keys of values, which are put together from
// key and locale.
struct Group {
  std::string_view name;
  size_t line = 0;
  std::map<std::string, std::string_view> values;  // "Key" or "Key[locale]"
};

bool IsActionGroup(std::string_view name) {
  // Longer than the prefix, so a header without an action's identifier after it does not count.
  return name.size() > kActionPrefix.size() &&
         name.substr(0, kActionPrefix.size()) == kActionPrefix;
}

// Whether value names a path relative to the installed folder: it holds '/' and does
// not start with one. A bare name means something else to the desktop.
bool IsRelativePath(std::string_view value) {
  // "bin/app" and "./app" are relative; "app" and "/usr/bin/app" are not.
  return !value.empty() && value[0] != '/' && value.find('/') != std::string_view::npos;
}

// Drops each leading "./", so "././bin/app" in "/opt/x" becomes "/opt/x/bin/app". A ".." is not
// resolved.
std::string Absolute(std::string_view folder, std::string_view relative) {
  while (relative.size() > 1 && relative.substr(0, 2) == "./") relative.remove_prefix(2);
  return std::string(folder) + "/" + std::string(relative);
}

// An Exec argument written so that ParseExec reads text back.
std::string QuoteArgument(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // A '%' starts a field code in an Exec line, so a literal one is doubled: a folder "50%" is
    // written "50%%".
    if (c == '%') escaped += '%';
    escaped += c;
  }
  // "/opt/x/app" stays bare, while "/opt/My App/run" is put in quotes for its space.
  if (escaped.find_first_of(kReserved) == std::string::npos) return escaped;
  std::string quoted = "\"";
  for (char c : escaped) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Replaces just the program of the line: "bin/app --new %f" in "/opt/x" becomes "/opt/x/bin/app
// --new %f". A line that does not parse, or whose program is a bare name or an absolute path,
// comes back exactly as it was.
std::string PlaceExec(std::string_view raw, std::string_view folder) {
  std::string exec;
  std::vector<ExecArgument> arguments;
  std::string why;
  Unescape(raw, false, &exec);
  if (!ParseExec(exec, &arguments, &why)) return std::string(raw);
  std::string program;
  // Turns "%%" back into one '%' by skipping the second; without this QuoteArgument would double
  // both.
  for (size_t i = 0; i < arguments[0].text.size(); ++i) {
    program += arguments[0].text[i];
    if (arguments[0].text[i] == '%' && i + 1 < arguments[0].text.size()) ++i;
  }
  if (!IsRelativePath(program)) return std::string(raw);
  // ParseExec found an argument, so there is a character other than a space. Spaces before the
  // program and everything after it are kept, with the quoting and field codes of the other
  // arguments.
  size_t start = exec.find_first_not_of(' ');
  return Escape(exec.substr(0, start) + QuoteArgument(Absolute(folder, program)) +
                exec.substr(arguments[0].end));
}

}  // namespace

// Stops at the first fault and sets error only then. The loop tests each line and fills groups;
// what needs the whole entry, such as required keys and the groups of listed actions, is tested
// after it.
bool CheckDesktopEntry(std::string_view text, std::string* error) {
  if (text.find('\0') != std::string_view::npos) {
    *error = "the file holds a NUL byte";
    return false;
  }
  if (!IsUtf8(text)) {
    *error = "the file is not UTF-8 text";
    return false;
  }
  std::vector<std::string_view> lines = SplitLines(text);
  std::vector<Group> groups;
  for (size_t index = 0; index < lines.size(); ++index) {
    size_t number = index + 1;
    std::string_view raw = lines[index];
    // The cast keeps the bytes of UTF-8 sequences from counting as negative and so as control
    // characters. A file with CRLF line ends fails here on its first line.
    if (std::any_of(raw.begin(), raw.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; })) {
      *error = LineError(number, "a control character (a carriage return?)");
      return false;
    }
    Line line = ReadLine(raw);
    if (line.type == Line::kBlank || line.type == Line::kComment) continue;
    if (line.type == Line::kBad) {
      *error = LineError(number, "neither a group header, a comment nor Key=Value");
      return false;
    }
    if (line.type == Line::kGroup) {
      // Comments and blank lines may come first. This test also makes groups.front() the main
      // group for the checks after the loop.
      if (groups.empty() && line.group != kMainGroup) {
        *error = LineError(number, "the first group must be [Desktop Entry]");
        return false;
      }
      for (const Group& group : groups) {
        if (group.name == line.group) {
          *error = LineError(number, "the group [" + std::string(line.group) +
                                         "] is there twice, first on line " +
                                         std::to_string(group.line));
          return false;
        }
      }
      // A second [Desktop Entry] has already been refused as a duplicate, so only action groups
      // and X- groups are left to allow.
      if (!groups.empty() && !IsActionGroup(line.group) && line.group.substr(0, 2) != "X-") {
        *error = LineError(number, "the group [" + std::string(line.group) +
                                       "] is not one of the format's (groups of your own start "
                                       "with X-)");
        return false;
      }
      groups.push_back(Group{line.group, number, {}});
      continue;
    }
    if (groups.empty()) {
      *error = LineError(number, "a key before the [Desktop Entry] group");
      return false;
    }
    Group& group = groups.back();
    // The locale is part of the name, so "Name" and "Name[de]" can stand together but neither may
    // come twice.
    std::string name(line.key);
    if (!line.locale.empty()) name += "[" + std::string(line.locale) + "]";
    if (!group.values.emplace(name, line.value).second) {
      *error = LineError(number, "the key " + name + " is there twice in its group");
      return false;
    }
    // Keys and groups of one's own need to be well formed and unique, nothing more; their values
    // are not looked at.
    if (group.name.substr(0, 2) == "X-" || line.key.substr(0, 2) == "X-") continue;
    const KeySpec* spec = FindKey(line.key);
    bool inAction = IsActionGroup(group.name);
    if (spec == nullptr || (inAction && std::find(kActionKeys.begin(), kActionKeys.end(),
                                                  line.key) == kActionKeys.end())) {
      *error = LineError(number, "the key " + std::string(line.key) + " is not one of the " +
                                     (inAction ? "action's" : "format's") +
                                     " (keys of your own start with X-)");
      return false;
    }
    bool localised = spec->kind == Kind::kLocaleString || spec->kind == Kind::kIconString ||
                     spec->kind == Kind::kLocaleStrings;
    if (!line.locale.empty() && !localised) {
      *error = LineError(number, "the key " + std::string(line.key) + " cannot be translated");
      return false;
    }
    std::string why;
    if (!CheckValue(*spec, line.value, &why)) {
      *error = LineError(number, why);
      return false;
    }
  }
  if (groups.empty()) {
    *error = "there is no [Desktop Entry] group";
    return false;
  }
  const Group& main = groups.front();
  // A missing key and an empty value both give an empty string; where the difference matters, the
  // checks below ask values.count first.
  auto value = [&](const Group& group, const char* key) -> std::string {
    auto found = group.values.find(key);
    std::string text;
    if (found != group.values.end()) Unescape(found->second, false, &text);
    return found == group.values.end() ? std::string() : text;
  };
  auto lineOf = [&](const Group& group) { return group.line; };
  // The count looks for the bare key, so for the Name checks below a translation such as
  // "Name[de]" alone is not enough.
  if (!main.values.count("Type")) {
    *error = LineError(lineOf(main), "[Desktop Entry] has no Type");
    return false;
  }
  if (value(main, "Type") != "Application") {
    *error = LineError(lineOf(main), "Type is " + value(main, "Type") +
                                         ": an application's entry needs Type=Application");
    return false;
  }
  if (!main.values.count("Name")) {
    *error = LineError(lineOf(main), "[Desktop Entry] has no Name");
    return false;
  }
  // An application started over D-Bus may do without an Exec line.
  if (!main.values.count("Exec") && value(main, "DBusActivatable") != "true") {
    *error = LineError(lineOf(main), "[Desktop Entry] has no Exec line");
    return false;
  }
  // A set, so an action listed twice is checked once. "new;open;" requires the groups [Desktop
  // Action new] and [Desktop Action open]; an action group that is not listed is no error.
  std::set<std::string> listed;
  if (main.values.count("Actions")) {
    std::string actions;
    Unescape(main.values.at("Actions"), true, &actions);
    for (const std::string& action : SplitList(actions)) listed.insert(action);
  }
  for (const std::string& action : listed) {
    auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& group) {
      return IsActionGroup(group.name) && group.name.substr(kActionPrefix.size()) == action;
    });
    if (found == groups.end()) {
      *error = "the action " + action + " has no [Desktop Action " + action + "] group";
      return false;
    }
    if (!found->values.count("Name")) {
      *error = LineError(found->line, "the action " + action + " has no Name");
      return false;
    }
  }
  return true;
}

// Rewrites in one pass: paths relative to the bundle become absolute below folder, and icons take
// iconName unless it is empty. The text is not checked here; lines that ReadLine cannot split are
// copied as they are.
std::string PlaceDesktopEntry(std::string_view text, std::string_view folder,
                              std::string_view iconName, std::string_view marker) {
  std::string out;
  std::string_view group;
  bool markerWritten = marker.empty();
  // An entry without an Icon gets the theme's icon when there is one.
  bool iconWritten = iconName.empty();
  // Ends the main group with what it still lacks. The two flags start out true for an empty
  // iconName or marker, so nothing is written for those, and they keep each line from being
  // written twice.
  auto writeMarker = [&]() {
    if (!iconWritten) out += "Icon=" + Escape(iconName) + "\n";
    iconWritten = true;
    if (markerWritten) return;
    out += std::string(kMarkerKey) + "=" + Escape(marker) + "\n";
    markerWritten = true;
  };
  for (std::string_view raw : SplitLines(text)) {
    Line line = ReadLine(raw);
    if (line.type == Line::kGroup) {
      // Has to run before group changes: it still names the group that ends here, and the added
      // lines must land above the new header.
      if (group == kMainGroup) writeMarker();
      group = line.group;
    }
    bool placed = line.type == Line::kPair && (group == kMainGroup || IsActionGroup(group));
    // An old marker is dropped even when the new one is empty, so placing an entry again does not
    // pile them up.
    if (placed && line.key == kMarkerKey) continue;
    // Lines outside the main and action groups, and keys that hold no path, are copied; a last
    // line without a line feed gains one.
    if (!placed ||
        (line.key != "Exec" && line.key != "TryExec" && line.key != "Path" && line.key != "Icon")) {
      out += std::string(raw) + "\n";
      continue;
    }
    std::string value;
    // Translated icons and those of actions are replaced too, but only the plain Icon of the main
    // group counts as written: an entry with just "Icon[de]" still gets an Icon line.
    if (line.key == "Icon" && !iconName.empty()) {
      value = Escape(iconName);
      if (group == kMainGroup && line.locale.empty()) iconWritten = true;
    } else if (line.key == "Exec") {
      value = PlaceExec(line.value, folder);
    } else {
      std::string plain;
      Unescape(line.value, false, &plain);
      // Path is a folder, so a bare "data" is relative to the bundle as well. For TryExec, and for
      // Icon without an iconName, a bare name stays, as the desktop looks it up itself.
      bool relative =
          line.key == "Path" ? !plain.empty() && plain[0] != '/' : IsRelativePath(plain);
      // A value that is not moved keeps its escapes as written.
      value = relative ? Escape(Absolute(folder, plain)) : std::string(line.value);
    }
    std::string name(line.key);
    if (!line.locale.empty()) name += "[" + std::string(line.locale) + "]";
    out += name + "=" + value + "\n";
  }
  // No header follows when the main group is the last one, so its missing lines are added here.
  if (group == kMainGroup) writeMarker();
  return out;
}

// Returns the first untranslated value of key in the main group, escapes resolved. A missing key
// and an empty value look the same to the caller.
std::string DesktopEntryValue(std::string_view text, std::string_view key) {
  std::string_view group;
  for (std::string_view raw : SplitLines(text)) {
    Line line = ReadLine(raw);
    if (line.type == Line::kGroup) group = line.group;
    if (line.type == Line::kPair && group == kMainGroup && line.key == key && line.locale.empty()) {
      std::string value;
      Unescape(line.value, false, &value);
      return value;
    }
  }
  return std::string();
}

// Expects exec with the file's escapes already resolved, as DesktopEntryValue returns it. When the
// quoting or field codes are wrong, arguments is left untouched.
bool SplitExecLine(std::string_view exec, std::vector<std::string>* arguments) {
  std::vector<ExecArgument> parsed;
  std::string why;
  if (!ParseExec(exec, &parsed, &why) || !CheckFieldCodes(parsed, &why)) return false;
  arguments->clear();
  for (const ExecArgument& argument : parsed) {
    const std::string& text = argument.text;
    // An argument that is nothing but a code disappears: "app %f" gives just "app". "%%" is not a
    // code and stays as "%".
    bool onlyCode = text.size() == 2 && text[0] == '%' && text[1] != '%';
    if (onlyCode) continue;
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
      // Inside a longer argument a code is removed and the rest kept, so "--file=%f" becomes
      // "--file=".
      if (text[i] != '%') {
        plain += text[i];
      } else if (++i < text.size() && text[i] == '%') {
        plain += '%';
      }
    }
    arguments->push_back(plain);
  }
  // CheckFieldCodes allows no code in the program, so it was not dropped above and comes first in
  // arguments.
  return !arguments->empty();
}
