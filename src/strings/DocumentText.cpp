#include "strings/DocumentText.h"

#include "platform/text/TextEncoding.h"

namespace text = platform::text;

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The length of the UTF-8 sequence a lead byte starts; 1 for a byte that starts none.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// UTF-8 with every broken sequence (one byte at a time) shown as U+FFFD.
std::u16string DecodeUtf8Leniently(std::string_view bytes, bool* damaged) {
  std::u16string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t length = SequenceLength(static_cast<unsigned char>(bytes[i]));
    std::u16string units;
    if (length <= bytes.size() - i && text::DecodeUtf8(bytes.substr(i, length), &units)) {
      out += units;
      i += length;
    } else {
      out.push_back(kReplacement);
      *damaged = true;
      ++i;
    }
  }
  return out;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian, bool* damaged) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto first = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    auto second = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    out.push_back(static_cast<char16_t>((first << 8) | second));
  }
  if (bytes.size() % 2 != 0) {
    out.push_back(kReplacement);
    *damaged = true;
  }
  // A surrogate without its partner is no character.
  for (size_t i = 0; i < out.size(); ++i) {
    char16_t unit = out[i];
    bool high = unit >= 0xD800 && unit <= 0xDBFF;
    bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      out[i] = kReplacement;
      *damaged = true;
    }
  }
  return out;
}

bool HoldsWellFormedMultiByteSequence(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    size_t length = SequenceLength(static_cast<unsigned char>(bytes[i]));
    std::u16string units;
    if (length > 1 && length <= bytes.size() - i &&
        text::DecodeUtf8(bytes.substr(i, length), &units)) {
      return true;
    }
  }
  return false;
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

DocumentText DecodeDocumentText(std::string_view bytes) {
  DocumentText result;
  std::u16string units;
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    result.encoding = DocumentEncoding::kUtf8;
    result.text = DecodeUtf8Leniently(bytes.substr(3), &result.damaged);
  } else if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
    bool bigEndian = bytes[0] == '\xFE';
    result.encoding =
        bigEndian ? DocumentEncoding::kUtf16BigEndian : DocumentEncoding::kUtf16LittleEndian;
    result.text = DecodeUtf16(bytes.substr(2), bigEndian, &result.damaged);
  } else if (text::DecodeUtf8(bytes, &units) && units.size() < bytes.size()) {
    // Fewer units than bytes: at least one character took more than one byte.
    result.encoding = DocumentEncoding::kUtf8;
    result.text = std::move(units);
  } else {
    result.text = text::DecodeMacRoman(bytes);
    // UTF-8 that went wrong somewhere; the author would not see what they wrote.
    result.damaged = units.empty() && HoldsWellFormedMultiByteSequence(bytes);
  }
  size_t nul = result.text.find(u'\0');
  if (nul != std::u16string::npos) {
    result.text.resize(nul);
    result.damaged = true;
  }
  return result;
}
