/*
 * Refuses documents that a lenient tree parse would let through, in two checks that each stop at
 * the first fault they find. The character check needs only bytes, so XmlReader runs it over the
 * whole text before parsing and XmlStream runs it on one tag at a time. The structure check walks
 * the tree parsed in place from the same text: names and values still point into that buffer,
 * which is how a fault is turned into an offset and then a line number. The text must therefore be
 * the very buffer the tree was built in, and must still be alive.
 */
#include "xml/XmlWellFormed.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Names quoted in a message are cut to this many bytes.
constexpr size_t kQuotedLength = 40;
// Up to this many attributes an element's names are compared pairwise; above it sorted.
constexpr size_t kPairwiseAttributes = 8;

// The result is always false, so a check can report and leave in one return statement. A null
// error skips building the message but not the failure.
bool Fail(std::string_view text, size_t offset, const std::string& what, std::string* error) {
  if (error != nullptr) *error = XmlLinePrefix(text, offset) + what;
  return false;
}

// The offset of a name or value the parser left in place, or of the start.
size_t OffsetOf(std::string_view text, const char* pointer) {
  const char* begin = text.data();
  if (pointer < begin || pointer > begin + text.size()) return 0;
  return static_cast<size_t>(pointer - begin);
}

// A name for a message, cut on a character boundary when long.
std::string Quoted(const char* name) {
  std::string_view view(name);
  if (view.size() <= kQuotedLength) return std::string(view);
  // Steps back while the first byte left out is a continuation byte. With a two-byte character at
  // bytes 39 and 40, view[40] is its second half, so the cut moves to 39 and the character is
  // dropped whole.
  size_t cut = kQuotedLength;
  while (cut > 0 && (static_cast<unsigned char>(view[cut]) & 0xC0) == 0x80) --cut;
  return std::string(view.substr(0, cut)) + "...";
}

// The length of the UTF-8 sequence of an XML character at text[i] (i below size), or
// 0 when there is none.
size_t CharacterLength(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  uint32_t code = 0;
  uint32_t least = 0;
  // C0 and C1 could only start overlong forms, F5 and above only codes past 10FFFF, and 80 to BF
  // are continuation bytes, so none of them may lead. The bytes C3 A9 give 3, then (3 << 6) | 0x29
  // = 0xE9.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // The lead byte alone does not settle the range. E0 80 AF decodes to 0x2F, below the 0x800 a
  // three-byte form must reach, and F4 90 80 80 decodes to 0x110000.
  if (code < least || code > 0x10FFFF) return 0;
  if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
  return length;
}

bool CheckAttributes(pugi::xml_node element, std::string_view text,
                     std::vector<std::string_view>& names, std::string* error) {
  // The caller passes the same vector for every element, so its storage is reused; only the names
  // of this element may be in it.
  names.clear();
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    if (const char* less = std::strchr(a.value(), '<')) {
      return Fail(text, OffsetOf(text, less),
                  std::string("'<' in the value of attribute ") + Quoted(a.name()), error);
    }
    names.emplace_back(a.name());
  }
  if (names.size() <= kPairwiseAttributes) {
    for (size_t i = 0; i < names.size(); ++i) {
      for (size_t k = i + 1; k < names.size(); ++k) {
        if (names[i] == names[k]) {
          return Fail(text, OffsetOf(text, names[k].data()),
                      "attribute " + Quoted(names[k].data()) + " given twice", error);
        }
      }
    }
    return true;
  }
  // Equal names are ordered by address, which is document order, so the later of two neighbours is
  // the one reported as repeated. Their data() can be read as a C string because each view covers
  // a whole NUL-terminated name in the parsed buffer.
  std::sort(names.begin(), names.end(), [](std::string_view a, std::string_view b) {
    return a != b ? a < b : a.data() < b.data();
  });
  for (size_t i = 1; i < names.size(); ++i) {
    if (names[i] == names[i - 1]) {
      return Fail(text, OffsetOf(text, names[i].data()),
                  "attribute " + Quoted(names[i].data()) + " given twice", error);
    }
  }
  return true;
}

}  // namespace

std::string XmlLinePrefix(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
  return "line " + std::to_string(line) + ": ";
}

bool CheckXmlCharacters(std::string_view text, std::string* error) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x80) {
      ++i;
      continue;
    }
    if (byte == '\t' || byte == '\n' || byte == '\r') {
      ++i;
      continue;
    }
    if (byte == 0) return Fail(text, i, "a NUL byte", error);
    if (byte < 0x20) {
      char what[32];
      std::snprintf(what, sizeof what, "control byte 0x%02X", byte);
      return Fail(text, i, what, error);
    }
    size_t length = CharacterLength(text, i);
    if (length == 0) return Fail(text, i, "bytes that are not UTF-8 text", error);
    i += length;
  }
  return true;
}

bool CheckXmlStructure(const pugi::xml_document& document, std::string_view text,
                       std::string* error) {
  int roots = 0;
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    switch (node.type()) {
      case pugi::node_element:
        if (++roots > 1) {
          return Fail(text, OffsetOf(text, node.name()),
                      "a second root element " + Quoted(node.name()), error);
        }
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        return Fail(text, OffsetOf(text, node.value()), "text outside the root element", error);
      case pugi::node_doctype:
        if (roots > 0) {
          return Fail(text, OffsetOf(text, node.value()), "a document type after the root element",
                      error);
        }
        break;
      default:
        break;
    }
  }
  if (roots == 0) return Fail(text, text.size(), "no root element", error);

  // Every node below the document, depth first, without recursion: documents may nest
  // deeply.
  std::vector<std::string_view> names;
  pugi::xml_node node = document.first_child();
  while (node) {
    if (node.type() == pugi::node_element && !CheckAttributes(node, text, names, error)) {
      return false;
    }
    if (node.type() == pugi::node_declaration && node != document.first_child()) {
      return Fail(text, OffsetOf(text, node.name()), "a declaration that is not at the start",
                  error);
    }
    if (node.type() == pugi::node_doctype && node.parent() != document) {
      return Fail(text, OffsetOf(text, node.value()), "a document type inside an element", error);
    }
    // Goes down first, then across; without either it climbs until an ancestor has a next sibling.
    // The document has neither sibling nor parent, so climbing past it leaves a null node, which
    // ends the walk.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    if (node) node = node.next_sibling();
  }
  return true;
}
