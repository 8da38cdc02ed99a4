// Texts that the installer shows from a file: the read-me and the licence, in the
// windows and in the terminal. Authors write them with whatever their editor writes, so
// the bytes are read as what they are, not as the program's own encoding:
//
//   - a UTF-8 byte-order mark, or well-formed UTF-8 holding at least one character
//     beyond ASCII: UTF-8;
//   - a UTF-16 byte-order mark (either byte order): UTF-16;
//   - anything else: Mac OS Roman, as texts from the program's own system are.
//
// The text ends at its first NUL character, as a text that a window shows always has.
#pragma once

#include <string>
#include <string_view>

enum class DocumentEncoding { kUtf8, kUtf16LittleEndian, kUtf16BigEndian, kMacRoman };

struct DocumentText {
  std::u16string text;  // without the byte-order mark
  DocumentEncoding encoding = DocumentEncoding::kMacRoman;
  // Whether the bytes hold something valid in none of the accepted encodings: a broken
  // sequence after a byte-order mark (shown as U+FFFD), a NUL character, or UTF-8 with
  // broken sequences and no mark, which can only be shown as Mac OS Roman.
  bool damaged = false;
};

DocumentText DecodeDocumentText(std::string_view bytes);
