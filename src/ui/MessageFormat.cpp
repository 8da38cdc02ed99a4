#include "ui/MessageFormat.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "strings/CFStringHolder.h"
#include "strings/SystemStrings.h"

namespace {

// Widths and precisions beyond this cannot be shown in any alert buffer; refusing them
// keeps one conversion from asking for gigabytes.
constexpr long kMaxFieldSize = 9999;

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrDiff, kLongDouble };

// One conversion of the format, with the arguments it takes already resolved.
struct Conversion {
  std::string flags;
  std::optional<long> width;
  std::optional<long> precision;
  Length length = Length::kNone;
  char type = 0;
  const MessageArgument* argument = nullptr;
  // Offsets of the '%' and of the byte after the conversion in the format.
  size_t start = 0;
  size_t end = 0;
};

// Reads the conversion starting after a '%' at *pos, taking its arguments from args
// starting at *next. False when the conversion is malformed, unsupported or does not
// fit the arguments.
bool ParseConversion(const char* format, size_t* pos, std::span<const MessageArgument> args,
                     size_t* next, Conversion* out) {
  size_t i = *pos;
  auto take_int = [&](long* value) {
    if (*next >= args.size()) return false;
    const MessageArgument& a = args[(*next)++];
    if (a.kind() != MessageArgument::Kind::kSigned) return false;
    if (a.SignedValue() < INT_MIN || a.SignedValue() > INT_MAX) return false;
    *value = static_cast<long>(a.SignedValue());
    return true;
  };
  auto read_number = [&](long* value) {
    long n = 0;
    while (format[i] >= '0' && format[i] <= '9') {
      n = n * 10 + (format[i] - '0');
      if (n > kMaxFieldSize) return false;
      ++i;
    }
    *value = n;
    return true;
  };

  while (format[i] != '\0' && std::strchr("-+ #0'", format[i]) != nullptr) {
    out->flags += format[i++];
  }
  if (format[i] == '*') {
    ++i;
    long w = 0;
    if (!take_int(&w)) return false;
    if (w < 0) {
      out->flags += '-';
      w = -w;
    }
    if (w > kMaxFieldSize) return false;
    out->width = w;
  } else if (format[i] >= '1' && format[i] <= '9') {
    long w = 0;
    if (!read_number(&w)) return false;
    // A number followed by '$' is a positional argument, which the kinds cannot check.
    if (format[i] == '$') return false;
    out->width = w;
  }
  if (format[i] == '.') {
    ++i;
    long p = 0;
    if (format[i] == '*') {
      ++i;
      if (!take_int(&p)) return false;
      if (p > kMaxFieldSize) return false;
      // A negative precision counts as none.
      if (p >= 0) out->precision = p;
    } else {
      if (!read_number(&p)) return false;
      out->precision = p;
    }
  }
  switch (format[i]) {
    case 'h':
      out->length = format[i + 1] == 'h' ? Length::kChar : Length::kShort;
      i += out->length == Length::kChar ? 2 : 1;
      break;
    case 'l':
      out->length = format[i + 1] == 'l' ? Length::kLongLong : Length::kLong;
      i += out->length == Length::kLongLong ? 2 : 1;
      break;
    case 'q':
      out->length = Length::kLongLong;
      ++i;
      break;
    case 'j':
      out->length = Length::kMax;
      ++i;
      break;
    case 'z':
      out->length = Length::kSize;
      ++i;
      break;
    case 't':
      out->length = Length::kPtrDiff;
      ++i;
      break;
    case 'L':
      out->length = Length::kLongDouble;
      ++i;
      break;
    default:
      break;
  }
  const char type = format[i];
  if (type == '\0') return false;
  ++i;

  bool integer = std::strchr("diouxX", type) != nullptr;
  bool floating = std::strchr("fFeEgGaA", type) != nullptr;
  if (integer) {
    if (out->length == Length::kLongDouble) return false;
  } else if (floating) {
    // l is allowed (and means nothing) for doubles; L is read as a double too, since
    // the value is only ever a double.
    if (out->length != Length::kNone && out->length != Length::kLong &&
        out->length != Length::kLongDouble) {
      return false;
    }
  } else if (type == 'c' || type == 's') {
    // Wide characters and strings (%lc, %ls) are not what the callers pass.
    if (out->length != Length::kNone) return false;
  } else {
    // %n writes, %p reads a pointer; neither is ever a caller's argument, and any other
    // letter is no conversion at all.
    return false;
  }

  if (*next >= args.size()) return false;
  const MessageArgument& a = args[(*next)++];
  const bool is_int =
      a.kind() == MessageArgument::Kind::kSigned || a.kind() == MessageArgument::Kind::kUnsigned;
  if ((integer || type == 'c') && !is_int) return false;
  if (floating && a.kind() != MessageArgument::Kind::kDouble) return false;
  if (type == 's' && a.kind() != MessageArgument::Kind::kString) return false;

  out->type = type;
  out->argument = &a;
  *pos = i;
  return true;
}

// Walks the whole format; conversions go to *conversions (when given) in order.
bool ParseFormat(const char* format, std::span<const MessageArgument> args,
                 std::vector<Conversion>* conversions) {
  size_t next = 0;
  for (size_t i = 0; format[i] != '\0';) {
    if (format[i] != '%') {
      ++i;
      continue;
    }
    ++i;
    if (format[i] == '%') {
      ++i;
      continue;
    }
    Conversion c;
    c.start = i - 1;
    if (!ParseConversion(format, &i, args, &next, &c)) return false;
    c.end = i;
    if (conversions) conversions->push_back(std::move(c));
  }
  return true;
}

long long SignedAs(Length length, long long v) {
  switch (length) {
    case Length::kChar:
      return static_cast<signed char>(v);
    case Length::kShort:
      return static_cast<short>(v);
    case Length::kNone:
      return static_cast<int>(v);
    case Length::kLong:
      return static_cast<long>(v);
    case Length::kSize:
    case Length::kPtrDiff:
      return static_cast<ptrdiff_t>(v);
    default:
      return v;
  }
}

unsigned long long UnsignedAs(Length length, unsigned long long v) {
  switch (length) {
    case Length::kChar:
      return static_cast<unsigned char>(v);
    case Length::kShort:
      return static_cast<unsigned short>(v);
    case Length::kNone:
      return static_cast<unsigned int>(v);
    case Length::kLong:
      return static_cast<unsigned long>(v);
    case Length::kSize:
    case Length::kPtrDiff:
      return static_cast<size_t>(v);
    default:
      return v;
  }
}

// Formats one value through snprintf with a conversion built from checked parts, so the
// type the conversion names is always the type passed.
template <typename T>
void AppendFormatted(std::string* out, const std::string& spec, T value) {
  int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n <= 0) return;
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
  out->append(buffer.data(), static_cast<size_t>(n));
}

// Text conversions are formatted in the default text encoding, where one byte is one
// character so that widths and precisions count characters; with toUtf8 the piece is
// then converted for a Unicode message.
void AppendText(std::string* out, const std::string& spec, const char* text, int character,
                bool toUtf8) {
  std::string piece;
  if (text != nullptr) {
    AppendFormatted(&piece, spec, text);
  } else {
    AppendFormatted(&piece, spec, character);
  }
  if (!toUtf8) {
    out->append(piece);
    return;
  }
  out->append(CFStringHolder(piece.c_str()).ToString(kCFStringEncodingUTF8));
}

void AppendConversion(std::string* out, const Conversion& c, bool toUtf8) {
  std::string spec = "%" + c.flags;
  if (c.width) spec += std::to_string(*c.width);
  if (c.precision) spec += "." + std::to_string(*c.precision);
  const MessageArgument& a = *c.argument;
  const bool from_signed = a.kind() == MessageArgument::Kind::kSigned;
  switch (c.type) {
    case 'd':
    case 'i': {
      long long v = from_signed ? a.SignedValue() : static_cast<long long>(a.UnsignedValue());
      AppendFormatted(out, spec + "ll" + c.type, SignedAs(c.length, v));
      break;
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
      unsigned long long v =
          from_signed ? static_cast<unsigned long long>(a.SignedValue()) : a.UnsignedValue();
      AppendFormatted(out, spec + "ll" + c.type, UnsignedAs(c.length, v));
      break;
    }
    case 'c': {
      long long v = from_signed ? a.SignedValue() : static_cast<long long>(a.UnsignedValue());
      AppendText(out, spec + "c", nullptr, static_cast<int>(static_cast<unsigned char>(v)), toUtf8);
      break;
    }
    case 's':
      AppendText(out, spec + "s", a.TextValue(), 0, toUtf8);
      break;
    default:
      AppendFormatted(out, spec + c.type, a.DoubleValue());
      break;
  }
}

// The expansion of a format known to fit its arguments; stops adding conversions once
// the text has reached stopAt bytes, which is past all that can be shown.
std::string Expand(const char* format, const std::vector<Conversion>& conversions, size_t stopAt,
                   bool toUtf8) {
  std::string out;
  size_t i = 0;
  auto append_literal = [&](size_t end) {
    while (i < end) {
      out += format[i];
      // Only "%%" can stand between conversions.
      i += format[i] == '%' ? 2 : 1;
    }
  };
  for (const Conversion& c : conversions) {
    append_literal(c.start);
    AppendConversion(&out, c, toUtf8);
    i = c.end;
    if (out.size() >= stopAt) break;
  }
  append_literal(std::strlen(format));
  return out;
}

std::string Cut(std::string text, size_t bufferSize) {
  const size_t room = bufferSize > 0 ? bufferSize - 1 : 0;
  if (text.size() > room) text.resize(room);
  return text;
}

std::u16string CutUnits(std::u16string text, size_t bufferSize) {
  const size_t room = bufferSize > 0 ? bufferSize - 1 : 0;
  if (text.size() > room) {
    text.resize(room);
    // Half of a surrogate pair is no character.
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  }
  return text;
}

}  // namespace

bool MessageFormatFits(const char* format, std::span<const MessageArgument> args) {
  return format != nullptr && ParseFormat(format, args, nullptr);
}

std::string FormatMessage(const char* format, std::span<const MessageArgument> args,
                          size_t bufferSize) {
  if (format == nullptr) return std::string();
  std::vector<Conversion> conversions;
  if (!ParseFormat(format, args, &conversions)) return Cut(format, bufferSize);
  return Cut(Expand(format, conversions, bufferSize, false), bufferSize);
}

std::u16string FormatMessageUnicode(std::u16string_view format,
                                    std::span<const MessageArgument> args, size_t bufferSize) {
  // UTF-8 keeps every conversion's ASCII as it is, and no byte of another character
  // can be taken for a '%'. Like a C string, the format ends at a NUL.
  std::string utf8 = CFStringHolder(platform::text::MakeString(std::u16string(format)))
                         .ToString(kCFStringEncodingUTF8);
  utf8.resize(std::strlen(utf8.c_str()));
  std::vector<Conversion> conversions;
  std::string expanded = utf8;
  // A UTF-16 unit takes at most three bytes of UTF-8.
  if (ParseFormat(utf8.c_str(), args, &conversions)) {
    expanded = Expand(utf8.c_str(), conversions, 3 * bufferSize, true);
  }
  CFStringRef text = platform::text::MakeString(expanded, kCFStringEncodingUTF8);
  return CutUnits(text ? text->Units() : std::u16string(), bufferSize);
}
