/*
 * Turns the bytes of a strings file into a map from key to value, both in UTF-16. Parse works in
 * two steps: DecodeTable makes UTF-16 units of the bytes, then a Parser walks over them once and
 * collects the entries in a local map. The table takes that map over only when both steps succeed,
 * so a damaged file leaves it empty. Lookup and Keys just read the map and find nothing before a
 * successful Parse.
 */
#include "platform/bundle/StringsTable.h"

#include "platform/text/TextEncoding.h"

namespace platform::bundle {
namespace {

// The first bytes decide: FF FE is little-endian UTF-16, FE FF is big-endian, and all else is
// taken as UTF-8.
bool DecodeTable(std::string_view bytes, std::u16string* text) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
    bool little = at(0) == 0xFF;
    // The loop below reads bytes in pairs, so an odd count would make it read past the end.
    if (bytes.size() % 2 != 0) return false;
    text->clear();
    text->reserve(bytes.size() / 2 - 1);
    for (size_t i = 2; i < bytes.size(); i += 2) {
      // In little-endian order the bytes 41 00 give 0x41 | (0x00 << 8), which is 'A'.
      char16_t unit = little ? static_cast<char16_t>(at(i) | (at(i + 1) << 8))
                             : static_cast<char16_t>((at(i) << 8) | at(i + 1));
      text->push_back(unit);
    }
    return true;
  }
  if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) bytes.remove_prefix(3);
  return text::DecodeUtf8(bytes, text);
}

// A slash counts as part of a bare word. SkipSpace runs before each string, so "//" in front of a
// word starts a comment, while in "a//b" it belongs to the word.
bool IsBareChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'$' || c == u'+' || c == u'/' || c == u':' || c == u'.' || c == u'-';
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A single-pass reader over the decoded text. pos_ is the first unread unit and only moves
// forward, so one Parser serves for one Run.
class Parser {
 public:
  explicit Parser(const std::u16string& text) : text_(text) {}

  bool Run(std::map<std::u16string, std::u16string>* entries) {
    if (!SkipSpace()) return false;
    bool braced = Peek(u'{');
    if (braced) ++pos_;
    for (;;) {
      if (!SkipSpace()) return false;
      // The text may end only between entries, and a table that opened with a brace must close it
      // first.
      if (AtEnd()) return !braced;
      if (braced && Peek(u'}')) {
        ++pos_;
        return SkipSpace() && AtEnd();
      }
      std::u16string key;
      std::u16string value;
      if (!ReadString(&key) || !SkipSpace()) return false;
      // For a key without a value the ';' stays unread here, so both forms end at the same step
      // below.
      if (Peek(u';')) {
        value = key;
      } else {
        if (!Peek(u'=')) return false;
        ++pos_;
        if (!SkipSpace() || !ReadString(&value) || !SkipSpace()) return false;
        if (!Peek(u';')) return false;
      }
      // Steps over the ';' on which both branches stopped. A repeated key then takes its last
      // value.
      ++pos_;
      (*entries)[key] = std::move(value);
    }
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  bool Peek(char16_t c) const { return !AtEnd() && text_[pos_] == c; }

  // White space and comments; false for a comment that never ends.
  bool SkipSpace() {
    while (!AtEnd()) {
      char16_t c = text_[pos_];
      if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v' ||
          c == 0xFEFF || c == 0x2028 || c == 0x2029) {
        ++pos_;
      } else if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'*') {
        size_t end = text_.find(u"*/", pos_ + 2);
        if (end == std::u16string::npos) return false;
        pos_ = end + 2;
      } else if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'/') {
        while (!AtEnd() && text_[pos_] != u'\n' && text_[pos_] != u'\r') ++pos_;
      } else {
        break;
      }
    }
    return true;
  }

  bool ReadString(std::u16string* out) {
    out->clear();
    if (AtEnd()) return false;
    if (text_[pos_] != u'"') {
      while (!AtEnd() && IsBareChar(text_[pos_])) out->push_back(text_[pos_++]);
      // A bare word needs at least one character, while a quoted string may be empty.
      return !out->empty();
    }
    ++pos_;
    while (!AtEnd()) {
      char16_t c = text_[pos_++];
      if (c == u'"') return true;
      if (c != u'\\') {
        out->push_back(c);
        continue;
      }
      if (AtEnd()) return false;
      char16_t e = text_[pos_++];
      switch (e) {
        case u'n':
          out->push_back(u'\n');
          break;
        case u't':
          out->push_back(u'\t');
          break;
        case u'r':
          out->push_back(u'\r');
          break;
        case u'a':
          out->push_back(u'\a');
          break;
        case u'b':
          out->push_back(u'\b');
          break;
        case u'f':
          out->push_back(u'\f');
          break;
        case u'v':
          out->push_back(u'\v');
          break;
        case u'U':
        case u'u': {
          // Takes one to four hex digits: "\U00e9" gives 0xE9, and a fifth digit would be ordinary
          // text. Each escape is one UTF-16 unit, so a character outside the basic plane takes two
          // in a row.
          int value = 0;
          int digits = 0;
          while (digits < 4 && !AtEnd() && HexValue(text_[pos_]) >= 0) {
            value = value * 16 + HexValue(text_[pos_++]);
            ++digits;
          }
          if (digits == 0) return false;
          out->push_back(static_cast<char16_t>(value));
          break;
        }
        default:
          // The first octal digit is already in e, so at most two more follow: "\101" gives (1 * 8
          // + 0) * 8 + 1 = 65, 'A'.
          if (e >= u'0' && e <= u'7') {
            int value = e - u'0';
            for (int digits = 1;
                 digits < 3 && !AtEnd() && text_[pos_] >= u'0' && text_[pos_] <= u'7'; ++digits) {
              value = value * 8 + (text_[pos_++] - u'0');
            }
            out->push_back(static_cast<char16_t>(value));
          } else {
            // \" \\ \' and any other character stand for themselves.
            out->push_back(e);
          }
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  // Only a reference, so the text must outlive the Parser; Parse holds it in a local.
  const std::u16string& text_;
  size_t pos_ = 0;
};

}  // namespace

bool StringsTable::Parse(std::string_view bytes) {
  entries_.clear();
  std::u16string text;
  if (!DecodeTable(bytes, &text)) return false;
  // Run may fail after it has added entries, so it fills a map that can be thrown away.
  std::map<std::u16string, std::u16string> entries;
  if (!Parser(text).Run(&entries)) return false;
  entries_ = std::move(entries);
  return true;
}

bool StringsTable::Lookup(const std::u16string& key, std::u16string* value) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  *value = it->second;
  return true;
}

std::vector<std::u16string> StringsTable::Keys() const {
  std::vector<std::u16string> keys;
  keys.reserve(entries_.size());
  for (const auto& entry : entries_) keys.push_back(entry.first);
  return keys;
}

}  // namespace platform::bundle
