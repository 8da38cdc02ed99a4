/*
 * Tests the reading side, where XmlReader opens a file and hands out XmlNode, XmlAttributes and
 * XmlChildren, and the writing side, XmlWriter. Nearly every test writes a small file into its own
 * folder, opens it and looks at the nodes, so the rules for decoding, numbers, errors and empty
 * handles are checked through real files. A reader has to open a file successfully before GetRoot
 * gives a node, and names, attributes and children are reached from there. The writer is checked
 * both by the exact bytes it leaves and by reading them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/XmlWriter.h"
#include "support/MalformedDescriptions.h"
#include "support/TestEnv.h"
#include "xml/XmlAttributes.h"
#include "xml/XmlChildren.h"
#include "xml/XmlNode.h"
#include "xml/XmlReader.h"

namespace {

class XmlTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  // Built from env_, which must therefore be declared first.
  std::string path_ = env_.dir() / "test.xml";

  // Parses text as a file and hands the value of attribute v of its root element.
  std::string AttributeText(const std::string& raw, bool* found = nullptr) {
    // The text goes between the quotes unchanged. It may hold references, even broken ones, but a
    // bare double quote would end the value early.
    testenv::WriteFile(path_, "<e v=\"" + raw + "\"/>");
    XmlReader reader;
    EXPECT_TRUE(reader.Open(path_));
    XmlNode root, value;
    XmlAttributes attributes;
    EXPECT_TRUE(reader.GetRoot(root));
    EXPECT_TRUE(root.GetAttributes(attributes));
    CStringBuffer text;
    // If the lookup or GetText fails without touching the buffer, this marker comes back and can't
    // be mistaken for an empty value.
    text.Assign("<unset>");
    bool ok = attributes.Find("v", value) && value.GetText(text, nullptr);
    if (found != nullptr) *found = ok;
    return text.Text();
  }
};

TEST_F(XmlTest, AttributeValuesAreDecodedExactlyOnce) {
  struct Case {
    std::string raw;
    std::string text;
  };
  // Decoding is one pass over the text: "&amp;lt;" becomes "&lt;" and stops there. A hexadecimal
  // reference gives a byte as it is, cut to 8 bits (0x141 gives 0x41, "A"), while UTF-8 characters
  // are converted. A line feed is dropped and a zero byte ends the text. With 29 digits a
  // reference is still read; with 32 it stays as written. In "&#x4g;" the number ends at the "g",
  // yet everything up to the semicolon is used up.
  const std::vector<Case> cases = {
      {"R&amp;D", "R&D"},
      {"x&#x41;y", "xAy"},
      {"x&#X41;y", "x&#X41;y"},  // case-sensitive
      {"a&b", "a&b"},
      {"&amp;lt;", "&lt;"},
      {"&quot;&apos;&lt;&gt;", "\"'<>"},
      {"line&#x0a;feed", "linefeed"},
      {"cr&#x0d;", "cr\r"},
      {"&#xe9;&#x8E;", "\xe9\x8e"},  // bytes of the default encoding
      {"&#x141;", "A"},              // the low 8 bits
      {"&#65;", "&#65;"},            // decimal references stay
      {"cut&#x00;here", "cut"},
      {"no end &#x41", "no end &#x41"},
      {"&#x" + std::string(29, '0') + ";", ""},
      {"&#x" + std::string(30, '0') + "41;", "&#x" + std::string(30, '0') + "41;"},
      {"&#x" + std::string(200, 'f') + ";", "&#x" + std::string(200, 'f') + ";"},
      {"&#x4g;", "\x04"},
      {"caf\xc3\xa9", "caf\x8e"},  // UTF-8 in a foreign file: into Mac OS Roman
      {"\xe4\xb8\xad", ""},        // a character Mac OS Roman lacks
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    bool found = false;
    EXPECT_EQ(AttributeText(c.raw, &found), c.text);
    // A value that decodes to nothing still counts as found.
    EXPECT_TRUE(found);
  }
}

TEST_F(XmlTest, IntegersFollowTheDecimalRule) {
  struct Case {
    const char* raw;
    long value;
  };
  // The number is read like strtol in base 10: leading spaces and a sign are taken, reading stops
  // at the first other character, and no digits at all give 0. Values out of range stop at the
  // limits of long, and 4294967295 needs a long of 64 bits. References are decoded first, so
  // "&#x31;2" reads as "12".
  const std::vector<Case> cases = {
      {" 42abc", 42},
      {"-7", -7},
      {"+5", 5},
      {"0x10", 0},
      {"", 0},
      {"abc", 0},
      {"4294967295", 4294967295L},
      {"99999999999999999999999", LONG_MAX},
      {"-99999999999999999999999", LONG_MIN},
      {"&#x31;2", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    testenv::WriteFile(path_, std::string("<e v=\"") + c.raw + "\"/>");
    XmlReader reader;
    ASSERT_TRUE(reader.Open(path_));
    XmlNode root, value, missing;
    XmlAttributes attributes;
    ASSERT_TRUE(reader.GetRoot(root));
    ASSERT_TRUE(root.GetAttributes(attributes));
    ASSERT_TRUE(attributes.Find("v", value));
    // The argument is not a fallback for bad numbers: "abc" and an empty value give 0. It is
    // returned only for a handle that holds nothing, as below.
    EXPECT_EQ(value.GetInteger(99), c.value);
    // Names are matched by case, and a failed Find leaves the handle empty.
    EXPECT_FALSE(attributes.Find("V", missing));
    EXPECT_EQ(missing.GetInteger(99), 99);
  }
}

TEST_F(XmlTest, OpenFailsForWhatIsNotAWellFormedFile) {
  // One reader serves the whole test, so each Open must replace the error and the tree of the one
  // before.
  XmlReader reader;
  EXPECT_FALSE(reader.Open(env_.dir() / "missing.xml"));
  EXPECT_EQ(reader.Error(), "the file cannot be read");
  EXPECT_FALSE(reader.Open(env_.dir().str()));  // a folder
  struct Case {
    std::string text;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"", "the file is empty"},
      {"   \n", "line 2: no root element"},
      {"<!-- only a comment -->", "no root element"},
      {"just text", "line 1: text outside the root element"},
      {"<", "line 1: "},
      {"<a>\n<b></a>", "line 2: "},
      {"<a>", "line 1: "},
      {"<a x=1/>", "line 1: "},
  };
  const std::string valid =
      "<xml version=\"1.0\">\n<installer silent=\"1\" >\n</installer>\n</xml>\n";
  for (const malformed::Case& c : malformed::Descriptions(valid)) {
    cases.push_back({c.text, c.reason});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testenv::WriteFile(path_, c.text);
    EXPECT_FALSE(reader.Open(path_));
    EXPECT_NE(reader.Error().find(c.reason), std::string::npos) << reader.Error();
    XmlNode root;
    // After a failed Open there is no root to be had, not even a partly read one.
    EXPECT_FALSE(reader.GetRoot(root));
  }
  testenv::WriteFile(path_, valid);
  EXPECT_TRUE(reader.Open(path_));
  // Success also clears the message left by the last failure.
  EXPECT_EQ(reader.Error(), "");
}

TEST_F(XmlTest, WellFormedDocumentsOpenWhateverSurroundsTheRoot) {
  // Only opening is checked. Inside a value a bare ">" and the other kind of quote are allowed,
  // and so are tabs and carriage returns.
  const std::vector<std::string> texts = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE a>\n<a/>",
      "<!-- before --><?pi data?>\r\n\t <a/> <!-- after --><?pi?>\n\n",
      "\xef\xbb\xbf<a/>",  // a UTF-8 byte-order mark
      "<a v=\"tab\there\rcr &gt; > ' &amp;\" w='\"'/>",
      "<a v=\"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 \xef\xbf\xbd\"/>",
      "<a a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" a7=\"\" a8=\"\" a9=\"\"><b a1=\"\"/></a>",
      "<a><b/><b/>text<![CDATA[<x>]]></a>",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    testenv::WriteFile(path_, text);
    XmlReader reader;
    EXPECT_TRUE(reader.Open(path_)) << reader.Error();
  }
}

TEST_F(XmlTest, TreeKeepsDocumentOrderAndSkipsWhitespace) {
  testenv::WriteFile(path_,
                     "<xml version=\"1.0\">\n  <first a=\"1\" />\n\t<second>text</second>\n"
                     "  <!-- note -->\n  <third/>\n</xml>\n");
  XmlReader reader;
  ASSERT_TRUE(reader.Open(path_));
  XmlNode root;
  ASSERT_TRUE(reader.GetRoot(root));
  CStringBuffer name;
  ASSERT_TRUE(root.GetName(name));
  EXPECT_STREQ(name.Text(), "xml");  // an ordinary element
  EXPECT_TRUE(root.IsElement());

  XmlChildren children;
  ASSERT_TRUE(root.GetChildren(children));
  // The comment counts as a child, the whitespace between the tags does not.
  ASSERT_EQ(children.Count(), 4);
  std::vector<std::string> names;
  for (int i = 0; i < children.Count(); ++i) {
    XmlNode child;
    ASSERT_TRUE(children.GetChild(i, child));
    // Nodes other than elements keep their place in the list, so an index counts them too: "third"
    // is child 3, not 2.
    names.push_back(child.IsElement() && child.GetName(name) ? name.Text() : "(other)");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "(other)", "third"}));
  XmlNode none;
  // Valid indexes run from 0 to Count() - 1; anything else is refused.
  EXPECT_FALSE(children.GetChild(4, none));
  EXPECT_FALSE(children.GetChild(-1, none));

  XmlNode second, third;
  ASSERT_TRUE(children.GetChild(1, second));
  ASSERT_TRUE(children.GetChild(3, third));
  CStringBuffer text;
  // The text of an element is that of the text node inside it.
  EXPECT_TRUE(second.GetText(text, nullptr));
  EXPECT_STREQ(text.Text(), "text");
  EXPECT_FALSE(third.GetText(text, nullptr));  // no child
  XmlAttributes attributes;
  XmlNode comment;
  ASSERT_TRUE(children.GetChild(2, comment));
  EXPECT_FALSE(comment.GetAttributes(attributes));

  // A handle holding nothing.
  XmlNode empty;
  XmlChildren nothing;
  EXPECT_FALSE(empty.GetName(name));
  EXPECT_FALSE(empty.GetAttributes(attributes));
  // Unlike the other calls, this one succeeds on an empty handle and gives an empty list, so a
  // loop over the children needs no check beforehand.
  EXPECT_TRUE(empty.GetChildren(nothing));
  EXPECT_EQ(nothing.Count(), 0);
  text.Assign("kept");
  // Without a default the buffer keeps its old contents, so the result has to be checked before
  // the text is used.
  EXPECT_FALSE(empty.GetText(text, nullptr));
  EXPECT_STREQ(text.Text(), "kept");
  // The default is written to the buffer, but the result stays false, which tells it apart from a
  // text that was found.
  EXPECT_FALSE(empty.GetText(text, "fallback"));
  EXPECT_STREQ(text.Text(), "fallback");
}

TEST_F(XmlTest, DeclarationBeforeTheRootIsTheFirstNode) {
  testenv::WriteFile(path_, "<?xml version=\"1.0\"?>\n<xml><installer/></xml>");
  XmlReader reader;
  ASSERT_TRUE(reader.Open(path_));
  XmlNode root;
  ASSERT_TRUE(reader.GetRoot(root));
  // GetRoot hands out the first node of the document, which need not be the root element. With a
  // declaration in front, that node has no children and <installer> can't be reached from it, so
  // callers have to ask IsElement.
  EXPECT_FALSE(root.IsElement());
  XmlChildren children;
  root.GetChildren(children);
  EXPECT_EQ(children.Count(), 0);
}

TEST_F(XmlTest, WriterEscapesAndWrapsTheFile) {
  {
    // The inner block ends the writer's life before the file is read. Close is not called here:
    // the destructor writes the end tag.
    XmlWriter writer;
    ASSERT_TRUE(writer.Open(path_));
    // Markup characters become named references; line feeds, carriage returns, other control bytes
    // and bytes from 0x80 up become two-digit hexadecimal ones, and a tab stays as it is. The
    // smallest int is written as a difference because 2147483648 alone does not fit an int.
    writer.WriteEscaped("a<&\"\n\xe9")
        .WriteText(" ")
        .WriteEscaped("'>\r\x80\xff\x01\x1f\t")
        .WriteText(" ")
        .WriteUnsigned(4294967295u)
        .WriteText(" ")
        .WriteSigned(-2147483647 - 1)
        .WriteText(" ")
        .WriteUnsigned16(65535);
  }
  EXPECT_EQ(testenv::ReadFile(path_),
            "<xml version=\"1.0\">\n"
            "a&lt;&amp;&quot;&#x0a;&#xe9; &apos;&gt;&#x0d;&#x80;&#xff;&#x01;&#x1f;\t 4294967295 "
            "-2147483648 "
            "65535\n</xml>\n");

  // What the writer escapes reads back as the same bytes (line feeds aside), control
  // bytes included: the file it writes is well-formed.
  std::string all;
  // Starts at 1 because a zero byte would end the C string passed to the writer. The line feed is
  // left out because the reader drops it, which leaves 254 bytes.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != '\n') all += static_cast<char>(byte);
  }
  {
    XmlWriter writer;
    ASSERT_TRUE(writer.Open(path_));
    // WriteText passes markup through unchanged, so only the value itself goes through
    // WriteEscaped.
    writer.WriteText("<e v=\"").WriteEscaped(all.c_str()).WriteText("\"/>");
  }
  XmlReader reader;
  ASSERT_TRUE(reader.Open(path_));
  XmlNode root, e, value;
  XmlChildren children;
  XmlAttributes attributes;
  ASSERT_TRUE(reader.GetRoot(root));
  root.GetChildren(children);
  // The writer puts its own <xml> element around everything, so <e> is the first child of the
  // root.
  ASSERT_TRUE(children.GetChild(0, e));
  ASSERT_TRUE(e.GetAttributes(attributes));
  ASSERT_TRUE(attributes.Find("v", value));
  CStringBuffer text;
  ASSERT_TRUE(value.GetText(text, nullptr));
  EXPECT_EQ(std::string(text.Text()), all);
}

TEST_F(XmlTest, WriterOpenAndClose) {
  XmlWriter never;
  never.WriteText("nothing").Close();  // writes nothing, no crash

  // Longer than what the writer leaves, so any old bytes not cut off would show up in the
  // comparison.
  testenv::WriteFile(path_, "old contents that are longer");
  {
    XmlWriter writer;
    ASSERT_TRUE(writer.Open(path_));
    writer.Close();
    // The destructor runs after this as well and must not add another end tag.
    writer.Close();  // the end tag is written once
  }
  // One line feed follows the start tag and one precedes the end tag, hence the empty line when
  // nothing is written between them.
  EXPECT_EQ(testenv::ReadFile(path_), "<xml version=\"1.0\">\n\n</xml>\n");

  XmlWriter folder;
  EXPECT_FALSE(folder.Open(env_.dir().str()));
  XmlWriter noParent;
  // Open does not create missing parent folders; it fails.
  EXPECT_FALSE(noParent.Open(env_.dir() / "no/such/folder.xml"));
}

}  // namespace
