// A session with the user through the standard streams: text out in the locale's
// character set, keys in one at a time, the size of the terminal as it is now.
//
// Standard input that is a terminal is put into key-at-a-time mode without echo for the
// session, with Ctrl-C and Ctrl-D arriving as keys rather than signals (Ctrl-Z still
// suspends the process, and a resumed session redraws as after a resize); any other
// input (a pipe, a file) is read a line at a time, each line standing for one key. The
// terminal's own mode comes back when the session ends, and also when the process is
// stopped or ended by SIGTSTP, SIGTERM, SIGHUP or SIGQUIT (a stopped session takes its
// mode again when it continues). SIGINT from elsewhere arrives as the interrupt key, and
// a closed output pipe does not end the process. One session at a time; not copyable.
#pragma once

#include <string>
#include <string_view>

#include "platform/term/StandardStreams.h"

namespace platform::term {

struct Key {
  enum class Kind {
    kCharacter,   // a printable character, in character
    kReturn,      // Return or Enter; on line input, an empty line
    kSpace,       // the space bar
    kEscape,      // Escape alone (not the start of a cursor key's sequence)
    kInterrupt,   // Ctrl-C, or SIGINT
    kEndOfInput,  // Ctrl-D, or the end of the input (a closed pipe, a hung-up terminal)
    kResize,      // the terminal changed its size while a key was awaited
  };
  Kind kind = Kind::kEndOfInput;
  char32_t character = 0;
};

class Terminal {
 public:
  // A session writing to output (the standard output or error stream). With readsKeys
  // false, standard input is left alone and ReadKey reports the end of input.
  Terminal(Stream output, bool readsKeys);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Stream Output() const { return output_; }
  bool OutputIsTerminal() const { return outputIsTerminal_; }
  // CanRedraw(Output()) when the session began (StandardStreams.h).
  bool CanRedraw() const { return canRedraw_; }
  // TerminalSize(Output()) now (StandardStreams.h).
  int Columns() const;
  int Rows() const;

  // Text in its visible form (platform/text/VisibleText.h), in the locale's character
  // set (LocaleText.h). Line feeds end lines.
  void Write(std::u16string_view text);
  // The program's own ASCII as it is: a line feed, or the carriage return that starts a
  // line drawn again.
  void Write(std::string_view ascii);
  // A control sequence; dropped unless CanRedraw().
  void Control(std::string_view sequence);

  // Waits for the next key. After the end of input, every call reports it again.
  Key ReadKey();
  // Drops keys typed ahead, so that what was typed during a long step does not answer
  // the question after it.
  void DiscardTypeAhead();
  // While held, no key is read, so Ctrl-C at a terminal in key-at-a-time mode waits as
  // a key (DiscardTypeAhead drops it); SIGINT takes its own meaning back, as for a step
  // that handles it itself (the terminal's mode is given back before it ends the
  // process).
  void HoldInterrupts(bool hold);
  // While lent, another program uses the terminal in the foreground (sudo asking for a
  // password, then the program it runs): it has its own mode back, and SIGINT, which
  // reaches that program too, is ignored here. Lending it back takes the session's
  // mode again and drops what was typed meanwhile.
  void Lend(bool lent);

 private:
  Stream output_;
  bool readsKeys_;
  bool outputIsTerminal_ = false;
  bool inputIsTerminal_ = false;
  bool canRedraw_ = false;
  bool rawMode_ = false;
  bool ended_ = false;
  std::string pending_;
};

}  // namespace platform::term
