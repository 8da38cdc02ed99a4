// The rules of a well-formed document that the tree parser does not enforce. The parser
// is lenient: it keeps several root elements, repeated attributes and '<' in attribute
// values, drops text outside the root element, stops at a NUL byte, and takes any bytes
// as UTF-8. Both checks are linear in the size of the document; on failure error holds
// one line such as "line 3: attribute silent given twice".
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

// The characters of a document: valid UTF-8 of XML characters only, so no NUL, no
// control character but tab, line feed and carriage return, no surrogate and neither
// U+FFFE nor U+FFFF.
bool CheckXmlCharacters(std::string_view text, std::string* error);

// The structure of a document parsed in place from text in fragment mode (so that text
// outside the root element stays in the tree): one root element with nothing but
// comments and processing instructions around it, a declaration only at the very start
// and a document type only before the root; in every element each attribute once and
// no '<' in any attribute value.
bool CheckXmlStructure(const pugi::xml_document& document, std::string_view text,
                       std::string* error);

// "line N: " for the byte at offset in text, the prefix of every error above.
std::string XmlLinePrefix(std::string_view text, size_t offset);
