/*
 * Maps each stream to its file descriptor and works on that through system calls, keeping no state
 * between them. Terminal queries ask the system afresh each time. Messages go out through the same
 * loop as raw bytes, so both report failure only by their result.
 */
#include "platform/term/StandardStreams.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text/VisibleText.h"

namespace platform::term {

namespace {

int Descriptor(Stream stream) {
  switch (stream) {
    case Stream::kInput:
      return STDIN_FILENO;
    case Stream::kOutput:
      return STDOUT_FILENO;
    case Stream::kError:
      return STDERR_FILENO;
  }
  return -1;
}

}  // namespace

bool IsTerminal(Stream stream) { return isatty(Descriptor(stream)) == 1; }

bool CanRedraw(Stream stream) {
  const char* term = std::getenv("TERM");
  return IsTerminal(stream) && term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

void TerminalSize(Stream stream, int* columns, int* rows) {
  *columns = 0;
  *rows = 0;
  if (!IsTerminal(stream)) return;
  winsize size{};
  // A terminal may answer with zeros, so each dimension falls back by itself: 0 columns by 50 rows
  // gives 80 by 50.
  const bool told = ioctl(Descriptor(stream), TIOCGWINSZ, &size) == 0;
  *columns = told && size.ws_col != 0 ? size.ws_col : 80;
  *rows = told && size.ws_row != 0 ? size.ws_row : 24;
}

bool WriteBytes(Stream stream, std::string_view bytes) {
  const int fd = Descriptor(stream);
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A pipe or terminal may take only part; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool WriteMessage(Stream stream, std::string_view text) {
  // The line feed is added after the conversion, which would otherwise show it as text.
  return WriteBytes(stream,
                    platform::text::VisibleText(text, platform::text::LineBreaks::kShown) + "\n");
}

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself, the ones below it being open by now.
    open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace platform::term
