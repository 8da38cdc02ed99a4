#include "xml/XmlNode.h"

#include <climits>
#include <string>
#include <string_view>

#include "xml/XmlAttributes.h"
#include "xml/XmlChildren.h"
#include "xml/XmlTag.h"

namespace {

// The longest run of characters between "&#x" and ';' that counts as a reference; a
// longer one stays in the text as written.
constexpr size_t kMaxReferenceLength = 29;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The reference at the start of rest, which begins with '&': the byte it stands for and
// its length; false when it is none, and the '&' stands for itself.
bool ReadReference(std::string_view rest, char& byte, size_t& length) {
  struct Entity {
    std::string_view name;
    char byte;
  };
  static constexpr Entity kEntities[] = {
      {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
  if (rest.size() < 2) return false;
  if (rest[1] != '#') {
    for (const Entity& entity : kEntities) {
      if (entity.name[1] == rest[1] && rest.starts_with(entity.name)) {
        byte = entity.byte;
        length = entity.name.size();
        return true;
      }
    }
    return false;
  }
  if (!rest.starts_with("&#x")) return false;
  // The ';' is looked for only as far as a reference may reach, so that decoding stays
  // linear however many "&#x" a value holds without one.
  size_t end = rest.substr(3, kMaxReferenceLength + 1).find(';');
  if (end == std::string_view::npos) return false;
  end += 3;
  // The low 8 bits of the leading hexadecimal digits.
  unsigned value = 0;
  for (size_t k = 3; k < end && HexDigit(rest[k]) >= 0; ++k) {
    value = (value * 16 + static_cast<unsigned>(HexDigit(rest[k]))) & 0xFF;
  }
  byte = static_cast<char>(value);
  length = end + 1;
  return true;
}

// One pass over the text, so that a decoded '&' is never decoded again. A reference
// that decodes to 0 ends the text there.
std::string Decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    size_t ampersand = in.find('&', i);
    out.append(in.substr(i, ampersand == std::string_view::npos ? ampersand : ampersand - i));
    if (ampersand == std::string_view::npos) break;
    i = ampersand;
    char byte = '&';
    size_t length = 1;
    if (ReadReference(in.substr(i), byte, length) && byte == '\0') return out;
    out += byte;
    i += length;
  }
  return out;
}

bool IsAscii(const char* text) {
  for (; *text != '\0'; ++text) {
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  }
  return true;
}

// Converts UTF-8 from the tree into the default text encoding; false (and out empty)
// when the text holds a character that encoding lacks.
bool AssignUtf8(CStringBuffer& out, const char* utf8) {
  // ASCII is the same bytes in UTF-8 and in the default text encoding.
  if (IsAscii(utf8)) return out.Assign(utf8);
  CFStringRef string = platform::text::MakeString(utf8, kCFStringEncodingUTF8);
  if (string == nullptr || !out.AssignCFString(string)) {
    out.Assign("");
    return false;
  }
  return true;
}

// The string of a node as the tree parser would give it.
const char* NodeString(pugi::xml_node node) {
  switch (node.type()) {
    case pugi::node_element:
    case pugi::node_pi:
    case pugi::node_declaration:
      return node.name();
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_doctype:
      return node.value();
    default:
      return nullptr;
  }
}

}  // namespace

XmlNode XmlNode::WrittenValue(const char* written) {
  XmlNode value;
  value.written_ = written;
  return value;
}

bool XmlNode::GetName(CStringBuffer& out) const {
  if (tag_ != nullptr) return *tag_->name != '\0' && AssignUtf8(out, tag_->name);
  if (!node_) return false;
  const char* string = NodeString(node_);
  if (string == nullptr || *string == '\0') return false;
  return AssignUtf8(out, string);
}

bool XmlNode::IsElement() const {
  return tag_ != nullptr || (node_ && node_.type() == pugi::node_element);
}

bool XmlNode::GetAttributes(XmlAttributes& out) const {
  if (tag_ != nullptr) {
    out = XmlAttributes(tag_);
    return true;
  }
  if (!IsElement()) return false;
  out = XmlAttributes(node_);
  return true;
}

bool XmlNode::GetChildren(XmlChildren& out) const {
  out = XmlChildren(node_);
  return true;
}

bool XmlNode::GetText(CStringBuffer& out, const char* fallback) const {
  if (tag_ != nullptr) return false;
  if (node_) {
    pugi::xml_node child = node_.first_child();
    const char* string = child ? NodeString(child) : nullptr;
    if (string == nullptr) return false;
    CStringBuffer converted;
    AssignUtf8(converted, string);
    out.Assign(Decode(converted.Text() ? converted.Text() : "").c_str());
    return true;
  }
  if (value_ || written_ != nullptr) {
    CStringBuffer converted;
    AssignUtf8(converted, value_ ? value_.value() : written_);
    std::string text = Decode(converted.Text() ? converted.Text() : "");
    std::erase(text, '\n');
    out.Assign(text.c_str());
    return true;
  }
  if (fallback != nullptr) out.Assign(fallback);
  return false;
}

long XmlNode::GetInteger(long fallback) const {
  CStringBuffer text;
  if (!GetText(text, nullptr)) return fallback;
  const char* p = text.Text();
  if (p == nullptr) return 0;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // Saturating, so that an absurdly long number can never overflow.
  unsigned long magnitude = 0;
  constexpr unsigned long kLimit = static_cast<unsigned long>(LONG_MAX) + 1;
  for (; *p >= '0' && *p <= '9'; ++p) {
    unsigned digit = static_cast<unsigned>(*p - '0');
    magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
  }
  if (negative) return magnitude >= kLimit ? LONG_MIN : -static_cast<long>(magnitude);
  return magnitude >= kLimit ? LONG_MAX : static_cast<long>(magnitude);
}
