#include "platform/term/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/term/LocaleText.h"
#include "platform/text/TextEncoding.h"
#include "platform/text/VisibleText.h"

namespace platform::term {

namespace {

// How long the rest of a key's byte sequence may take to arrive once its first byte is
// there (an Escape key alone is told from a cursor key by this).
constexpr int kSequenceWaitMs = 50;

// State the signal handlers reach; one session at a time owns it.
int gWake[2] = {-1, -1};
termios gSaved{};
termios gRaw{};
volatile sig_atomic_t gRawActive = 0;

constexpr int kSignals[] = {SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGPIPE};
struct sigaction gOldActions[sizeof kSignals / sizeof kSignals[0]];

void Wake(char what) {
  const int saved = errno;
  if (gWake[1] >= 0) {
    ssize_t ignored = write(gWake[1], &what, 1);
    (void)ignored;
  }
  errno = saved;
}

void OnInterrupt(int) { Wake('I'); }

void OnResize(int) { Wake('W'); }

void OnContinue(int);

void InstallStopHandler();

// Gives the terminal its own mode back, then lets the signal do what it does by default.
void OnEnding(int signal) {
  const int saved = errno;
  if (gRawActive) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  std::signal(signal, SIG_DFL);
  raise(signal);
  errno = saved;
}

void OnContinue(int) {
  const int saved = errno;
  if (gRawActive) tcsetattr(STDIN_FILENO, TCSANOW, &gRaw);
  InstallStopHandler();
  errno = saved;
  Wake('W');
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

void InstallStopHandler() { Install(SIGTSTP, OnEnding); }

void OnLentInterrupt(int) {}

Key Make(Key::Kind kind, char32_t character = 0) {
  Key key;
  key.kind = kind;
  key.character = character;
  return key;
}

// The first character of a UTF-8 text, or 0xFFFD for bytes that are not UTF-8.
char32_t FirstCharacter(std::string_view bytes) {
  std::u16string units;
  if (!platform::text::DecodeUtf8(bytes, &units) || units.empty()) return 0xFFFD;
  char32_t c = units[0];
  if (c >= 0xD800 && c < 0xDC00 && units.size() > 1) {
    c = 0x10000 + ((c - 0xD800) << 10) + (units[1] - 0xDC00);
  }
  return c;
}

size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// What waiting for a byte of input found.
constexpr int kGotByte = 0;
constexpr int kGotEnd = 1;
constexpr int kGotInterrupt = 2;
constexpr int kGotResize = 3;
constexpr int kGotNothing = 4;

}  // namespace

Terminal::Terminal(Stream output, bool readsKeys) : output_(output), readsKeys_(readsKeys) {
  UseUserLocale();
  outputIsTerminal_ = IsTerminal(output);
  inputIsTerminal_ = IsTerminal(Stream::kInput);
  canRedraw_ = platform::term::CanRedraw(output);

  if (pipe(gWake) == 0) {
    for (int fd : gWake) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], nullptr, &gOldActions[i]);
  Install(SIGPIPE, SIG_IGN);
  Install(SIGWINCH, OnResize);
  if (readsKeys_) Install(SIGINT, OnInterrupt);

  if (readsKeys_ && inputIsTerminal_ && tcgetattr(STDIN_FILENO, &gSaved) == 0) {
    gRaw = gSaved;
    gRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    gRaw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    gRaw.c_cc[VMIN] = 1;
    gRaw.c_cc[VTIME] = 0;
    Install(SIGTERM, OnEnding);
    Install(SIGHUP, OnEnding);
    Install(SIGQUIT, OnEnding);
    InstallStopHandler();
    Install(SIGCONT, OnContinue);
    gRawActive = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &gRaw) == 0) {
      rawMode_ = true;
    } else {
      gRawActive = 0;
    }
  }
}

Terminal::~Terminal() {
  if (rawMode_) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  gRawActive = 0;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gOldActions[i], nullptr);
  for (int& fd : gWake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int Terminal::Columns() const {
  int columns = 0;
  int rows = 0;
  TerminalSize(output_, &columns, &rows);
  return columns;
}

int Terminal::Rows() const {
  int columns = 0;
  int rows = 0;
  TerminalSize(output_, &columns, &rows);
  return rows;
}

void Terminal::Write(std::u16string_view text) {
  WriteBytes(output_, EncodeForLocale(platform::text::VisibleText(text)));
}

void Terminal::Write(std::string_view ascii) { WriteBytes(output_, ascii); }

void Terminal::Control(std::string_view sequence) {
  if (canRedraw_) WriteBytes(output_, sequence);
}

void Terminal::HoldInterrupts(bool hold) {
  if (readsKeys_) Install(SIGINT, hold ? OnEnding : OnInterrupt);
}

void Terminal::Lend(bool lent) {
  // A handler that does nothing, not SIG_IGN: the program started meanwhile would
  // inherit that, and keep ignoring the key that should stop it.
  if (readsKeys_) Install(SIGINT, lent ? OnLentInterrupt : OnInterrupt);
  if (!rawMode_) return;
  if (lent) {
    gRawActive = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  } else {
    tcsetattr(STDIN_FILENO, TCSANOW, &gRaw);
    gRawActive = 1;
    DiscardTypeAhead();
  }
}

void Terminal::DiscardTypeAhead() {
  char drained[64];
  while (gWake[0] >= 0 && read(gWake[0], drained, sizeof drained) > 0) {
  }
  // Line input (a pipe of answers) is never typed ahead: each line is meant.
  if (rawMode_) {
    tcflush(STDIN_FILENO, TCIFLUSH);
    pending_.clear();
  }
}

namespace {

// One byte of standard input, or what came instead, waiting at most timeoutMs (no limit
// when negative).
int WaitForByte(std::string& pending, unsigned char* byte, int timeoutMs) {
  if (!pending.empty()) {
    *byte = static_cast<unsigned char>(pending.front());
    pending.erase(0, 1);
    return kGotByte;
  }
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {gWake[0], POLLIN, 0}};
    const int ready = poll(fds, gWake[0] >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kGotEnd;
    }
    if (ready == 0) return kGotNothing;
    if (gWake[0] >= 0 && (fds[1].revents & POLLIN)) {
      char what = 0;
      if (read(gWake[0], &what, 1) == 1) {
        if (what == 'I') return kGotInterrupt;
        if (what == 'W') return kGotResize;
      }
      continue;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char buffer[256];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return kGotEnd;
      pending.assign(buffer + 1, static_cast<size_t>(got - 1));
      *byte = static_cast<unsigned char>(buffer[0]);
      return kGotByte;
    }
  }
}

}  // namespace

Key Terminal::ReadKey() {
  if (!readsKeys_ || ended_) return Make(Key::Kind::kEndOfInput);
  unsigned char byte = 0;

  if (!rawMode_) {
    // Line input: each line stands for one key, its first character that is not blank.
    std::string line;
    for (;;) {
      const int got = WaitForByte(pending_, &byte, -1);
      if (got == kGotInterrupt) return Make(Key::Kind::kInterrupt);
      if (got == kGotResize || got == kGotNothing) continue;
      if (got == kGotEnd) {
        ended_ = true;
        if (line.empty()) return Make(Key::Kind::kEndOfInput);
        break;
      }
      if (byte == '\n') break;
      line += static_cast<char>(byte);
    }
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) return Make(Key::Kind::kReturn);
    std::string_view rest = std::string_view(line).substr(start);
    return Make(
        Key::Kind::kCharacter,
        FirstCharacter(rest.substr(0, SequenceLength(static_cast<unsigned char>(rest[0])))));
  }

  for (;;) {
    const int got = WaitForByte(pending_, &byte, -1);
    if (got == kGotInterrupt) return Make(Key::Kind::kInterrupt);
    if (got == kGotResize) return Make(Key::Kind::kResize);
    if (got == kGotNothing) continue;
    if (got == kGotEnd) {
      ended_ = true;
      return Make(Key::Kind::kEndOfInput);
    }
    switch (byte) {
      case '\r':
      case '\n':
        return Make(Key::Kind::kReturn);
      case ' ':
        return Make(Key::Kind::kSpace);
      case 0x03:
        return Make(Key::Kind::kInterrupt);
      case 0x04:
        ended_ = true;
        return Make(Key::Kind::kEndOfInput);
      case 0x1A:
        // Ctrl-Z suspends as it does elsewhere: the stop handler gives the terminal its
        // mode back, and continuing takes this one again and asks for a redraw.
        raise(SIGTSTP);
        continue;
      case 0x1B: {
        unsigned char next = 0;
        if (WaitForByte(pending_, &next, kSequenceWaitMs) != kGotByte) {
          return Make(Key::Kind::kEscape);
        }
        if (next != '[' && next != 'O') {
          pending_.insert(pending_.begin(), static_cast<char>(next));
          return Make(Key::Kind::kEscape);
        }
        // A cursor or function key: its sequence is dropped whole, so that none of its
        // letters is taken for an answer.
        unsigned char part = 0;
        while (WaitForByte(pending_, &part, kSequenceWaitMs) == kGotByte) {
          if (next == 'O' || (part >= 0x40 && part <= 0x7E)) break;
        }
        continue;
      }
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) continue;
    std::string sequence(1, static_cast<char>(byte));
    const size_t length = SequenceLength(byte);
    while (sequence.size() < length) {
      unsigned char part = 0;
      if (WaitForByte(pending_, &part, kSequenceWaitMs) != kGotByte) break;
      sequence += static_cast<char>(part);
    }
    return Make(Key::Kind::kCharacter, FirstCharacter(sequence));
  }
}

}  // namespace platform::term
