#include "xml/XmlStream.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XmlNode.h"
#include "xml/XmlTag.h"
#include "xml/XmlWellFormed.h"

namespace {

// What is read from the file at a time. A tag longer than the buffer makes it grow to
// hold the tag.
constexpr size_t kBlockSize = 256 * 1024;
// Up to this many attributes a tag's names are compared pairwise; above it sorted.
constexpr size_t kPairwiseAttributes = 8;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Names of the plain form: ASCII letters, digits and '_', not starting with a digit.
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// Offsets from the start of a tag.
struct Span {
  size_t begin = 0;
  size_t end = 0;
};

// Where the parts of one tag are, found before anything of it is changed.
struct Shape {
  bool endTag = false;
  bool empty = false;  // "<name/>"
  Span name;
  std::vector<std::pair<Span, Span>> attributes;  // name, value (inside the quotes)
  size_t length = 0;
};

enum class Scan { kComplete, kIncomplete, kNotPlain };

// The tag at the start of s (which is '<'), of which n bytes are at hand.
Scan ScanTag(const char* s, size_t n, Shape& shape) {
  shape = Shape();
  size_t i = 1;
  if (i < n && s[i] == '/') {
    shape.endTag = true;
    ++i;
  }
  if (i >= n) return Scan::kIncomplete;
  if (!IsNameStart(s[i])) return Scan::kNotPlain;
  shape.name.begin = i;
  while (i < n && IsNameChar(s[i])) ++i;
  if (i >= n) return Scan::kIncomplete;
  shape.name.end = i;
  if (shape.endTag) {
    if (s[i] != '>') return Scan::kNotPlain;
    shape.length = i + 1;
    return Scan::kComplete;
  }
  while (true) {
    bool spaced = false;
    while (i < n && IsSpace(s[i])) {
      ++i;
      spaced = true;
    }
    if (i >= n) return Scan::kIncomplete;
    if (s[i] == '>') {
      shape.length = i + 1;
      return Scan::kComplete;
    }
    if (s[i] == '/') {
      if (i + 1 >= n) return Scan::kIncomplete;
      if (s[i + 1] != '>') return Scan::kNotPlain;
      shape.empty = true;
      shape.length = i + 2;
      return Scan::kComplete;
    }
    if (!spaced || !IsNameStart(s[i])) return Scan::kNotPlain;
    Span name{i, i};
    while (i < n && IsNameChar(s[i])) ++i;
    if (i >= n) return Scan::kIncomplete;
    name.end = i;
    if (s[i] != '=') return Scan::kNotPlain;
    if (++i >= n) return Scan::kIncomplete;
    const char quote = s[i];
    if (quote != '"' && quote != '\'') return Scan::kNotPlain;
    Span value{++i, 0};
    while (i < n && s[i] != quote) {
      if (s[i] == '<') return Scan::kNotPlain;
      ++i;
    }
    if (i >= n) return Scan::kIncomplete;
    value.end = i++;
    shape.attributes.emplace_back(name, value);
  }
}

bool NamesRepeat(const char* tag, const Shape& shape) {
  std::vector<std::string_view> names;
  names.reserve(shape.attributes.size());
  for (const auto& [name, value] : shape.attributes) {
    names.emplace_back(tag + name.begin, name.end - name.begin);
  }
  if (names.size() > kPairwiseAttributes) {
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
  }
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t k = i + 1; k < names.size(); ++k) {
      if (names[i] == names[k]) return true;
    }
  }
  return false;
}

// Where the bytes come from: a file read block by block, or bytes already in memory
// (handed over a block at a time all the same, as the tag scan changes what it reads).
class Reader {
 public:
  Reader(FILE* file, const XmlStream::Seen* seen) : file_(file), seen_(seen), buffer_(kBlockSize) {}
  explicit Reader(std::string_view bytes) : bytes_(bytes), buffer_(kBlockSize) {}

  bool Run(XmlStream::Handler& handler) {
    std::vector<std::string> open;
    bool rootRead = false;
    Shape shape;
    XmlTag tag;
    std::string ignored;
    while (true) {
      while (true) {
        while (pos_ < end_ && IsSpace(buffer_[pos_])) ++pos_;
        if (pos_ < end_) break;
        if (!Fill()) return !failed_ && rootRead;
      }
      if (buffer_[pos_] != '<') return false;
      Scan scan;
      while ((scan = ScanTag(&buffer_[pos_], end_ - pos_, shape)) == Scan::kIncomplete) {
        if (!Fill()) return false;
      }
      if (scan == Scan::kNotPlain) return false;
      char* text = &buffer_[pos_];
      if (!CheckXmlCharacters(std::string_view(text, shape.length), &ignored)) return false;
      const std::string_view name(text + shape.name.begin, shape.name.end - shape.name.begin);
      if (shape.endTag) {
        if (open.empty() || open.back() != name) return false;
        open.pop_back();
        handler.EndElement();
        rootRead = open.empty();
      } else {
        if (rootRead || NamesRepeat(text, shape)) return false;
        // In place, as the tree parser does: every byte written over is one the scan
        // has already read (the character after a name, an '=', a closing quote).
        if (!shape.empty) open.emplace_back(name);
        text[shape.name.end] = '\0';
        tag.name = text + shape.name.begin;
        tag.attributes.clear();
        for (const auto& [attributeName, value] : shape.attributes) {
          text[attributeName.end] = '\0';
          text[value.end] = '\0';
          tag.attributes.push_back({text + attributeName.begin, text + value.begin});
        }
        handler.StartElement(XmlNode(&tag));
        if (shape.empty) {
          handler.EndElement();
          rootRead = open.empty();
        }
      }
      pos_ += shape.length;
    }
  }

 private:
  // Keeps the bytes not yet used and reads more behind them; the buffer doubles when
  // they fill half of it, so that a long tag scanned again after each read costs time
  // in proportion to its length. False at the end of the file or on an error.
  bool Fill() {
    const size_t kept = end_ - pos_;
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    pos_ = 0;
    end_ = kept;
    if (kept > buffer_.size() / 2) buffer_.resize(buffer_.size() * 2);
    size_t got;
    if (file_ != nullptr) {
      got = fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
      if (got == 0 && ferror(file_) != 0) failed_ = true;
      if (got != 0 && seen_ != nullptr && *seen_ &&
          !(*seen_)(std::string_view(buffer_.data() + end_, got))) {
        failed_ = true;
        return false;
      }
    } else {
      got = std::min(buffer_.size() - end_, bytes_.size());
      std::copy(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(got),
                buffer_.begin() + static_cast<std::ptrdiff_t>(end_));
      bytes_.remove_prefix(got);
    }
    end_ += got;
    return got != 0;
  }

  FILE* file_ = nullptr;
  const XmlStream::Seen* seen_ = nullptr;
  std::string_view bytes_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool failed_ = false;
};

}  // namespace

bool XmlStream::Read(std::string_view bytes, Handler& handler) {
  Reader reader(bytes);
  return reader.Run(handler);
}

bool XmlStream::Read(const HostPath& path, Handler& handler) {
  return Read(path, handler, nullptr);
}

bool XmlStream::Read(const HostPath& path, Handler& handler, const Seen& seen) {
  std::unique_ptr<FILE, FileCloser> file(OpenStdFile(path, "rb"));
  if (!file) return false;
  Reader reader(file.get(), &seen);
  return reader.Run(handler);
}
