/*
 * Writes text to a file through stdio between a start and an end tag. Escaped text and numbers are
 * first formatted in memory and then go through WriteText, the one place that writes to the
 * stream. A failure sets a flag that turns later writes into no-ops until the next Open and that
 * Close reports.
 */
#include "pack/XmlWriter.h"

#include <cerrno>
#include <cinttypes>
#include <string>

#include "files/CreateFile.h"
#include "files/FileError.h"

// The result of this Close is lost, so a caller that must know whether the file is complete calls
// Close itself.
XmlWriter::~XmlWriter() { Close(); }

bool XmlWriter::Open(const PathString& path) {
  HostPath host;
  PathToHostPath(path, &host);
  return Open(host);
}

bool XmlWriter::Open(const HostPath& path) {
  // A file still open is finished first; only then is the flag cleared, so its errors do not carry
  // over to the new file.
  Close();
  failed_ = false;
  path_ = path;
  NewFileInfo info;
  if (!CreateFile(path, &info, true)) return false;
  stream_ = OpenStdFile(path, "wb");
  if (stream_ == nullptr) return false;
  WriteText("<xml version=\"1.0\">\n");
  return true;
}

XmlWriter& XmlWriter::WriteText(const char* text) {
  if (stream_ != nullptr && text != nullptr && !failed_ && fputs(text, stream_) < 0) Failed();
  return *this;
}

XmlWriter& XmlWriter::WriteEscaped(const char* text) {
  if (text == nullptr) return *this;
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    // Unsigned, so that bytes from 0x80 up compare as such where char is signed; 0xE9 becomes
    // "&#xe9;".
    unsigned char byte = static_cast<unsigned char>(*p);
    switch (byte) {
      case '\n':
        out += "&#x0a;";
        break;
      case '\r':
        out += "&#x0d;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        // Control bytes too, as a well-formed document cannot hold them raw.
        if (byte >= 0x80 || (byte < 0x20 && byte != '\t')) {
          char reference[8];
          snprintf(reference, sizeof reference, "&#x%02x;", byte);
          out += reference;
        } else {
          out += static_cast<char>(byte);
        }
    }
  }
  return WriteText(out.c_str());
}

XmlWriter& XmlWriter::WriteUnsigned(UInt32 value) {
  char digits[16];
  snprintf(digits, sizeof digits, "%" PRIu32, value);
  return WriteText(digits);
}

XmlWriter& XmlWriter::WriteSigned(SInt32 value) {
  char digits[16];
  snprintf(digits, sizeof digits, "%" PRId32, value);
  return WriteText(digits);
}

XmlWriter& XmlWriter::WriteUnsigned16(UInt16 value) { return WriteUnsigned(value); }

void XmlWriter::Failed() {
  // Only the first error is noted, as errno after a later failure could hide the cause.
  if (!failed_) NoteFileError(errno);
  failed_ = true;
}

bool XmlWriter::Close() {
  // With no file open this just repeats the kept result, so the destructor may follow an explicit
  // Close.
  if (stream_ == nullptr) return !failed_;
  WriteText("\n</xml>\n");
  // The stream is closed even when flushing fails, so the handle is released either way.
  if (fflush(stream_) != 0) Failed();
  if (fclose(stream_) != 0) Failed();
  stream_ = nullptr;
  return !failed_;
}
