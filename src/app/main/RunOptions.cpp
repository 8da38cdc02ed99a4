/*
 * Turns the argument list into RunOptions and holds the help text that describes them.
 * ParseRunOptions works in two passes: the loop reads each argument into a local copy, then a
 * chain of checks refuses combinations that contradict each other. The caller's options are
 * written only on success, so after a false result they are as they were and *error says why. The
 * order of the checks matters, because help and queries return before the rules for installations
 * are reached.
 */
#include "app/main/RunOptions.h"

#include <string_view>

#include "platform/system/Elevation.h"

bool ParseRunOptions(std::span<const char* const> args, RunOptions* options, std::string* error) {
  RunOptions parsed;
  // The two ways are kept as separate flags until the end, since a single field would let the
  // later option overwrite the earlier one and hide the contradiction.
  bool windows = false;
  bool terminal = false;
  int queries = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const char* arg = args[i];
    // A null argument is read as an empty string, which matches no option and so ends in the
    // unknown option error.
    const std::string_view option = arg != nullptr ? arg : "";
    if (option == "--help" || option == "-h") {
      parsed.help = true;
    } else if (option == "--terminal") {
      terminal = true;
    } else if (option == "--windows") {
      windows = true;
    } else if (option == "--unattended") {
      parsed.unattended = true;
    } else if (option == "--accept-license") {
      parsed.acceptLicense = true;
    } else if (option == "--allow-downgrade") {
      parsed.allowDowngrade = true;
    } else if (option == "--installing") {
      parsed.installing = true;
    } else if (option == "--environment") {
      // The value is the next argument, and stepping i past it keeps the loop from reading it as
      // an option. A missing or null value becomes an empty string, which has no equals sign and
      // is refused below.
      const char* next = i + 1 < args.size() ? args[++i] : nullptr;
      const std::string entry = next != nullptr ? next : "";
      // The first equals sign ends the name, so "A=B=c" has the name "A" and the value "B=c". The
      // whole entry is stored once the name is accepted.
      const size_t equals = entry.find('=');
      if (equals == std::string::npos ||
          !platform::system::IsCrossingVariable(entry.substr(0, equals))) {
        *error =
            "--environment takes NAME=VALUE of a variable that crosses into a run "
            "with administrator rights; nothing was installed";
        return false;
      }
      parsed.environment.push_back(entry);
    } else if (option == "--damaged") {
      parsed.damaged = true;
    } else if (option == "--uninstall" || option == "--installed") {
      parsed.query =
          option == "--uninstall" ? RunOptions::Query::kUninstall : RunOptions::Query::kInstalled;
      // Each query overwrites parsed.query, so only this count can tell that two were given.
      // Repeating the same one counts as well: "--installed --installed" gives 2 and is refused.
      ++queries;
    } else if (option == "--files" || option == "--verify") {
      // The identifier is checked before i moves, so the loop never reads past the end, and an
      // empty identifier is refused like a missing one.
      if (i + 1 >= args.size() || args[i + 1] == nullptr || *args[i + 1] == '\0') {
        *error = std::string(option) + " needs the identifier of a package";
        return false;
      }
      parsed.query = option == "--files" ? RunOptions::Query::kFiles : RunOptions::Query::kVerify;
      parsed.identifier = args[++i];
      ++queries;
    } else {
      *error = "unknown option " + std::string(option) + " (see --help); nothing was installed";
      return false;
    }
  }
  // Help wins over contradictions: "--help --windows --terminal" succeeds. It does not win over
  // errors in the loop, so "--help" followed by an unknown option still fails.
  if (parsed.help) {
    *options = parsed;
    return true;
  }
  // "--uninstall --unattended" passes, because removal can ask a question; "--installed
  // --unattended" is refused, because a list never asks one.
  if (queries > 1 ||
      (queries == 1 &&
       (windows || terminal || parsed.acceptLicense || parsed.allowDowngrade || parsed.damaged ||
        (parsed.unattended && parsed.query != RunOptions::Query::kUninstall)))) {
    *error =
        "--uninstall, --installed, --files and --verify each stand alone (--uninstall "
        "with --unattended); nothing was done";
    return false;
  }
  // A query is complete here and leaves way at kAny; the checks below concern installations and
  // their messages say so.
  if (queries == 1) {
    *options = parsed;
    return true;
  }
  if (windows && terminal) {
    *error = "--windows and --terminal exclude each other; nothing was installed";
    return false;
  }
  // From here on at most one of windows and terminal is set, and either one contradicts a run
  // without questions.
  if (parsed.unattended && (windows || terminal)) {
    *error = "--unattended asks no questions, in windows or in the terminal; nothing was installed";
    return false;
  }
  // --installing continues a run whose pages were gone through, so it needs one of the interactive
  // ways.
  if (parsed.installing && parsed.unattended) {
    *error = "--installing goes on in the terminal or the windows; nothing was installed";
    return false;
  }
  // Checked after the loop rather than inside it, so that --environment may come before or after
  // --installing on the command line.
  if (!parsed.environment.empty() && !parsed.installing) {
    *error = "--environment goes with --installing; nothing was installed";
    return false;
  }
  // With pages, the license is put to the user there; the option stands in for that answer only
  // where nobody is asked.
  if (parsed.acceptLicense && !parsed.unattended) {
    *error = "--accept-license goes with --unattended; nothing was installed";
    return false;
  }
  // Both flags together were refused above, so the order of this choice has no effect; with
  // neither set the way stays open as kAny.
  parsed.way = windows    ? RunOptions::Way::kWindows
               : terminal ? RunOptions::Way::kTerminal
                          : RunOptions::Way::kAny;
  *options = parsed;
  return true;
}

// Returns one string literal, which lives as long as the program and must not be freed. Its
// statuses and option rules repeat what ParseRunOptions and the receipt commands do, so a change
// there needs one here.
const char* RunOptionsHelp() {
  return "Usage: Installer [OPTION]...\n"
         "Installs the package of the bundle this program is in. Without options, a silent\n"
         "package installs at once; any other shows its windows, or, when no window can\n"
         "open and standard input and output are a terminal, the same pages in the terminal.\n"
         "\n"
         "  --windows          the windows only: when they cannot open, say why and stop\n"
         "  --terminal         the pages in the terminal, even where windows could open\n"
         "  --unattended       install with no questions; progress goes to standard error\n"
         "  --accept-license   with --unattended: accept the package's software license\n"
         "                     (a package with a license page needs it to install unattended)\n"
         "  --allow-downgrade  install even where a newer version of the package is installed\n"
         "  --installing       start the installation at once, in the terminal (with\n"
         "                     --windows, in the windows): how the Installer goes on with\n"
         "                     administrator rights once its pages were gone through\n"
         "  --environment NAME=VALUE\n"
         "                     with --installing: set NAME, one of the display, locale and\n"
         "                     installer variables that cross into that run\n"
         "  --damaged          only say that the installer is damaged, in a window or in the\n"
         "                     terminal: how a damaged single file tells its user\n"
         "\n"
         "What is installed (from the receipts every installation leaves):\n"
         "  --installed        list every package installed: identifier, version, date,\n"
         "                     domain, objects, bytes\n"
         "  --files ID         list the objects of the package ID, one path a line\n"
         "  --verify ID        name each object of ID that is missing or changed, or that\n"
         "                     this user cannot read (status 3 when any is, 1 when none)\n"
         "  --uninstall        remove what this bundle's package installed and is unchanged\n"
         "                     (asks first in a terminal, unless --unattended); status 1 when\n"
         "                     all was removed, 3 when something was kept, 0 when there was\n"
         "                     nothing to remove. The `uninstall` program beside each receipt\n"
         "                     does the same once the bundle is gone.\n"
         "  -h, --help         show this text and stop\n"
         "\n"
         "Exit status: 0 when nothing ran (no package, Quit on the first page, the\n"
         "windows could not open, the license was not accepted, an unknown option);\n"
         "1 when a run took place; 3 when its installation could not install some of\n"
         "the package's files or folders; 4 when a run with --installing --windows could\n"
         "show no window.\n";
}
