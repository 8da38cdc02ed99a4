/*
 * Answers queries about installed packages and removes packages, working from receipts.
 * RunReceiptCommand picks the receipts that match a query, while RunIfUninstaller reads the one
 * receipt in its own folder; both hand removal to Remove. Remove checks for an empty list, then
 * for rights, then asks, and only after that starts deleting, so a refused run has changed
 * nothing. Lists go to standard output, messages and the question to standard error, so redirected
 * output holds only results.
 */
#include "app/main/ReceiptCommands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "package/InstalledPackages.h"
#include "platform/system/Elevation.h"
#include "platform/term/StandardStreams.h"
#include "platform/text/VisibleText.h"

namespace term = platform::term;

namespace {

void Say(const std::string& line) { term::WriteMessage(term::Stream::kError, line); }

// A field of a receipt or a path as a line of output shows it: on its own line, never
// steering the terminal (receipts are files on disk, and names come from packages).
std::string Shown(const std::string& text) {
  // Text built from receipts, paths or package names passes through here before it is printed.
  // Separators and the final line feed are added after the call, so they stay as they are.
  return platform::text::VisibleText(text, platform::text::LineBreaks::kShown);
}

// Asks once on the terminal; only an answer of yes is one. The end of input is no.
bool Confirmed(const std::vector<InstalledReceipt>& receipts) {
  // The list must not be empty, since the question takes name, version and date from its first
  // receipt; Remove returns early on an empty list. Only the object count covers all receipts: two
  // receipts of 3 and 4 objects are asked about as 7 objects.
  std::string what;
  size_t objects = 0;
  for (const InstalledReceipt& installed : receipts) objects += installed.receipt.objects.size();
  const Receipt& first = receipts.front().receipt;
  what = (first.name.empty() ? first.identifier : first.name) +
         (first.version.empty() ? "" : " " + first.version);
  term::WriteBytes(term::Stream::kError, Shown("Remove " + what + " (" + std::to_string(objects) +
                                               " objects, installed " + first.date + ")? [y/N] "));
  char answer[64];
  if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
    // The end of input leaves the cursor behind the question, so an empty message ends that line
    // before the caller's next one.
    Say("");
    return false;
  }
  // fgets keeps the line ending, so "yes\r\n" must become "yes" before it is compared. An answer
  // too long for the buffer arrives cut off and matches none of the accepted words.
  std::string text(answer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text == "y" || text == "Y" || text == "yes" || text == "Yes";
}

// Whether this user may remove everything receipts list; else says, before anything
// is removed, which folder needs administrator rights and the command that has them.
// command: the options that run the same removal again.
bool MayRemove(const std::vector<InstalledReceipt>& receipts, const char* program,
               const std::vector<std::string>& command) {
  std::vector<HostPath> refused;
  for (const InstalledReceipt& installed : receipts) {
    for (HostPath& folder : FoldersNeedingRights(installed)) refused.push_back(std::move(folder));
  }
  if (refused.empty()) return true;
  // The message names the first folder and counts the rest: three refused folders give the first
  // one and " (and 2 more)".
  const std::string more =
      refused.size() > 1 ? " (and " + std::to_string(refused.size() - 1) + " more)" : "";
  Say(Shown(std::string(program) + ": needs administrator rights to write " +
            refused.front().Bytes() + more + "; nothing was removed"));
  namespace sys = platform::system;
  Say(Shown(std::string(program) + ": to remove the package, run it with sudo: " +
            sys::ElevatedCommand(sys::Elevator::kSudo, command)));
  return false;
}

// Returns 0 when nothing was removed because of an empty list, missing rights or a declined
// question, 1 when every receipt was removed with nothing kept, and 3 when at least one thing was
// kept. command is taken by value because an option may be added to it.
int Remove(const std::vector<InstalledReceipt>& receipts, const RunOptions& options,
           const char* program, std::vector<std::string> command) {
  if (receipts.empty()) {
    Say(std::string(program) + ": the package is not installed; nothing was removed");
    return 0;
  }
  // The suggested sudo command must repeat this option, or the run with more rights could stop to
  // ask a question this one was told not to ask.
  if (options.unattended) command.push_back("--unattended");
  if (!MayRemove(receipts, program, command)) return 0;
  // The question needs a terminal as standard input; without one the removal goes on unasked, just
  // as with --unattended.
  if (!options.unattended && term::IsTerminal(term::Stream::kInput) && !Confirmed(receipts)) {
    Say(std::string(program) + ": nothing was removed");
    return 0;
  }
  bool keptAny = false;
  for (const InstalledReceipt& installed : receipts) {
    RemovalOutcome outcome = RemovePackage(installed);
    for (const std::string& line : outcome.kept) Say(std::string(program) + ": " + line);
    // One receipt with kept items is enough for status 3, but the loop still goes on to the
    // remaining receipts.
    keptAny = keptAny || !outcome.kept.empty();
  }
  return keptAny ? 3 : 1;
}

}  // namespace

int RunReceiptCommand(const RunOptions& options) {
  switch (options.query) {
    case RunOptions::Query::kInstalled: {
      std::string out;
      for (const InstalledReceipt& installed : ReadableReceipts()) {
        const Receipt& r = installed.receipt;
        unsigned long long bytes = 0;
        for (const ReceiptObject& object : r.objects) {
          // Only files add to the byte total, while the object count printed beside it covers
          // objects of every kind.
          if (object.kind == ReceiptObject::Kind::kFile) bytes += object.size;
        }
        out += Shown(r.identifier) + "\t" + Shown(r.version) + "\t" + Shown(r.date) + "\t" +
               Shown(r.domain) + "\t" + std::to_string(r.objects.size()) + "\t" +
               std::to_string(bytes) + "\n";
      }
      term::WriteBytes(term::Stream::kOutput, out);
      return 1;
    }
    case RunOptions::Query::kFiles:
    case RunOptions::Query::kVerify: {
      std::vector<InstalledReceipt> receipts = ReceiptsOf(options.identifier);
      if (receipts.empty()) {
        Say("Installer: no package " + options.identifier + " is installed");
        return 0;
      }
      std::string out;
      bool findings = false;
      for (const InstalledReceipt& installed : receipts) {
        if (options.query == RunOptions::Query::kFiles) {
          for (const ReceiptObject& object : installed.receipt.objects) {
            out += Shown(DisplayPath(object.path)) + "\n";
          }
          // Listing files never sets findings, so --files ends with 1 whenever the package has a
          // receipt.
          continue;
        }
        for (const std::string& line : VerifyReceipt(installed.receipt)) {
          // "changed<TAB>PATH": the path shown on the line, the tab kept.
          const size_t tab = line.find('\t');
          // Only the first tab separates, so a further tab belongs to the path and goes through
          // Shown with it. A line without a tab is shown whole.
          out += tab == std::string::npos
                     ? Shown(line) + "\n"
                     : Shown(line.substr(0, tab)) + "\t" + Shown(line.substr(tab + 1)) + "\n";
          findings = true;
        }
      }
      term::WriteBytes(term::Stream::kOutput, out);
      return findings ? 3 : 1;
    }
    case RunOptions::Query::kUninstall: {
      // The package to remove is the one of the running bundle; options.identifier plays no part
      // here.
      const std::string identifier = RunningBundleIdentifier();
      if (identifier.empty()) {
        Say("Installer: the bundle has no CFBundleIdentifier; nothing was removed");
        return 0;
      }
      return Remove(ReceiptsOf(identifier), options, "Installer", {"--uninstall"});
    }
    case RunOptions::Query::kNone:
      break;
  }
  return 0;
}

bool RunIfUninstaller(const RunOptions& options, int* status) {
  HostPath folder;
  // A question asked of it is answered as by any Installer.
  if (options.query != RunOptions::Query::kNone && options.query != RunOptions::Query::kUninstall) {
    return false;
  }
  // A false result tells the caller to carry on as the Installer, and *status is then left unset.
  if (!RunningAsUninstaller(&folder)) return false;
  if (options.help) {
    term::WriteBytes(term::Stream::kOutput,
                     "Usage: uninstall [--unattended]\n"
                     "Removes what the package of this receipt installed and is unchanged since,\n"
                     "then the receipt. Asks first in a terminal, unless --unattended.\n"
                     "Exit status: 1 when everything was removed, 3 when something was kept or\n"
                     "could not be removed, 0 when there was nothing to remove.\n");
    *status = 0;
    return true;
  }
  InstalledReceipt installed;
  std::vector<InstalledReceipt> receipts;
  // When no receipt can be read the list stays empty, and Remove reports that the package is not
  // installed and returns 0.
  if (ReceiptIn(folder, &installed)) receipts.push_back(std::move(installed));
  *status = Remove(receipts, options, "uninstall", {});
  return true;
}
