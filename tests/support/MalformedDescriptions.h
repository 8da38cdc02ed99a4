// The forms of a package description that are not well-formed XML, each made from a
// well-formed description that would install, with the reason the reader gives. One
// table, run over the reader, the real Installer and mkinstaller --verify.
#pragma once

#include <string>
#include <vector>

namespace malformed {

struct Case {
  std::string what;
  std::string text;
  // What XmlReader::Error() holds (and mkinstaller --verify prints), in part.
  std::string reason;
};

// valid holds the start tag "<installer " with a silent attribute once.
inline std::vector<Case> Descriptions(const std::string& valid) {
  const std::string tag = "<installer ";
  auto withAttributes = [&](const std::string& attributes) {
    std::string text = valid;
    text.insert(text.find(tag) + tag.size(), attributes + " ");
    return text;
  };
  return {
      {"text before the root element", "junk" + valid, "line 1: text outside the root element"},
      {"text after the root element", valid + "junk", "text outside the root element"},
      {"character data after the root element", valid + "<![CDATA[x]]>",
       "text outside the root element"},
      {"a second root element", valid + "<xml><installer silent=\"0\"/></xml>",
       "a second root element xml"},
      {"a repeated attribute", withAttributes("silent=\"0\""), "attribute silent given twice"},
      {"a repeated attribute among many",
       withAttributes("a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" a7=\"\" a8=\"\" a3=\"\""),
       "attribute a3 given twice"},
      {"'<' in an attribute value", withAttributes("note=\"a<b\""),
       "'<' in the value of attribute note"},
      {"a control byte in an attribute value", withAttributes("note=\"a\x01z\""),
       "control byte 0x01"},
      {"a form feed between elements", valid + "\x0c", "control byte 0x0C"},
      {"a NUL byte and more after it", valid + std::string(1, '\0') + "<more/>", "a NUL byte"},
      {"a byte that is not UTF-8", withAttributes("note=\"caf\xe9\""), "not UTF-8"},
      {"an overlong UTF-8 sequence", withAttributes("note=\"\xc0\xaf\""), "not UTF-8"},
      {"a UTF-8 surrogate", withAttributes("note=\"\xed\xa0\x80\""), "not UTF-8"},
      {"a UTF-8 sequence cut off at the end", valid + "\xe2\x82", "not UTF-8"},
      {"UTF-16", std::string("\xff\xfe<\0x\0m\0l\0/\0>\0", 14), "not UTF-8"},
      {"a declaration after the root element", valid + "<?xml version=\"1.0\"?>",
       "a declaration that is not at the start"},
  };
}

}  // namespace malformed
