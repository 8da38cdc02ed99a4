/*
 * Listens to an installation's node outcomes, counts the failures and writes them to a failure
 * stream and a log. The constructor puts OnNode in place of the context's listener, and OnNode
 * passes each report on to that earlier listener. The destructor puts it back and prints the count
 * of interrupted nodes. The first log error is kept in logError_ by whichever method meets it, and
 * EndLog returns it as text.
 */
#include "package/InstallReport.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "files/TargetChecks.h"
#include "install/InstallItem.h"
#include "platform/text/VisibleText.h"

namespace {

// The text of a report in one line, in its visible form.
std::string OneLine(const std::string& utf8) {
  return platform::text::VisibleText(utf8, platform::text::LineBreaks::kShown);
}

// Any value other than the two named ones comes out as "failed".
const char* OutcomeWord(NodeOutcome outcome) {
  switch (outcome) {
    case NodeOutcome::kInstalled:
      return "installed";
    case NodeOutcome::kKept:
      return "kept";
    case NodeOutcome::kFailed:
      break;
  }
  return "failed";
}

}  // namespace

// next_ is taken in the initializer list, before SetListener replaces it. The lambda holds this,
// so the object must stay where it is while it listens.
InstallReport::InstallReport(InstallContext& context, FILE* failures, FILE* log)
    : context_(context), next_(context.CurrentListener()), failures_(failures), log_(log) {
  context.SetListener([this](const NodeReport& report) { OnNode(report); });
}

InstallReport::~InstallReport() {
  // Puts back the listener found at construction, so reports nested on one context must end in
  // reverse order.
  context_.SetListener(next_);
  if (failures_ != nullptr && interrupted_ > 0) {
    fprintf(failures_,
            "Installer: the installation was interrupted: %d files and folders were not "
            "installed\n",
            interrupted_);
  }
  if (failures_ != nullptr) fflush(failures_);
  if (log_ != nullptr) fflush(log_);
}

std::string InstallReport::EndLog() {
  if (log_ == nullptr) return std::string();
  // Cleared first so that an old errno is not taken for this failure; EIO stands in when the flush
  // sets none. An earlier write error takes precedence.
  errno = 0;
  if (fflush(log_) != 0 && logError_ == 0) logError_ = errno != 0 ? errno : EIO;
  return logError_ != 0 ? std::strerror(logError_) : std::string();
}

void InstallReport::Saved(const HostPath& original, const HostPath& copy) {
  const std::string name = OneLine(std::string(copy.Name()));
  fprintf(stderr, "Installer: kept your changed %s as %s\n", OneLine(original.Bytes()).c_str(),
          name.c_str());
  // Log writes are buffered, so a full disk may show only at a later write or in EndLog.
  if (log_ != nullptr &&
      fprintf(log_, "kept\t0\t%s\tyour changed %s, whose name the package took\n",
              OneLine(copy.Bytes()).c_str(), OneLine(std::string(original.Name())).c_str()) < 0 &&
      logError_ == 0) {
    logError_ = errno != 0 ? errno : EIO;
  }
}

void InstallReport::OnNode(const NodeReport& report) {
  // Passed on before the early return below, so the earlier listener hears of every node even when
  // neither stream is set.
  if (next_) next_(report);
  const bool failed = report.outcome == NodeOutcome::kFailed;
  if (failed) ++failed_;
  // With no log, only a failed node with a failure stream needs any text.
  if (log_ == nullptr && (!failed || failures_ == nullptr)) return;
  const HostPath destination = context_.ShownPath(*report.destination);
  const char* reason = report.reason != nullptr ? report.reason : "";
  // Interrupted nodes are told apart by the text of their reason, so it must match
  // kInterruptedReason exactly.
  if (failed && failures_ != nullptr && std::strcmp(reason, kInterruptedReason) == 0) {
    ++interrupted_;
  } else if (failed && failures_ != nullptr) {
    // A node whose folder was never found has no place to name, and a top-level item
    // has no name of its own.
    std::string what = report.name->empty() ? std::string(destination.empty() ? "an item" : "into")
                                            : "\"" + OneLine(DisplayText(*report.name)) + "\"";
    std::string where;
    if (!destination.empty()) {
      where = (report.name->empty() ? " \"" : " in \"") + OneLine(destination.Bytes()) + "\"";
    }
    fprintf(failures_, "Installer: could not install %s%s: %s\n", what.c_str(), where.c_str(),
            reason);
  }
  if (log_ != nullptr) {
    HostPath place = report.name->empty() ? destination : destination.JoinMacRoman(*report.name);
    // An item without a folder (a custom item with no nodes) is told by what it is.
    const std::string& shown =
        place.empty() && report.item != nullptr ? *report.item : place.Bytes();
    // The tab before the reason is written only when there is one, so a line has three or four
    // columns.
    if (fprintf(log_, "%s\t%llu\t%s%s%s\n", OutcomeWord(report.outcome),
                static_cast<unsigned long long>(report.bytes), OneLine(shown).c_str(),
                *reason != '\0' ? "\t" : "", reason) < 0 &&
        logError_ == 0) {
      logError_ = errno != 0 ? errno : EIO;
    }
  }
}
