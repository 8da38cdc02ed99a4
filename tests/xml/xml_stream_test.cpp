// XmlStream against XmlReader: what the stream reads, the tree holds the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/MalformedDescriptions.h"
#include "support/TestEnv.h"
#include "xml/XmlAttributes.h"
#include "xml/XmlChildren.h"
#include "xml/XmlNode.h"
#include "xml/XmlReader.h"
#include "xml/XmlStream.h"

namespace {

// The attributes the tests use, looked up by name on both sides.
const char* const kNames[] = {"a", "b", "v", "w", "a9"};

// "name[a=...;v=...]" with every attribute of kNames the element has, decoded.
std::string Describe(const XmlNode& element) {
  CStringBuffer text;
  std::string out = element.GetName(text) ? text.Text() : "?";
  out += "[";
  XmlAttributes attributes;
  if (element.GetAttributes(attributes)) {
    // The order is that of kNames, not of the document, so both sides describe an element alike.
    // Attributes with other names, such as a1 to a8 below, are left out and so not compared.
    for (const char* name : kNames) {
      XmlNode value;
      if (attributes.Find(name, value) && value.GetText(text, nullptr)) {
        // Building a std::string from a null pointer is undefined, so a null text is taken as an
        // empty one.
        out += std::string(name) + "=" + (text.Text() ? text.Text() : "") + ";";
      }
    }
  }
  return out + "]";
}

// Writes the stream's calls in the notation Walk uses for the tree, so that two strings can be
// compared: <a><b v="1"/></a> becomes "<a[]<b[v=1;]>>".
struct Recorder : XmlStream::Handler {
  std::string events;
  void StartElement(const XmlNode& element) override {
    XmlChildren children;
    element.GetChildren(children);
    CStringBuffer text;
    // An element handed over by the stream must show neither children nor text, only its name and
    // attributes. If it did, the extra word would end up in the events and break the comparison,
    // as Walk never writes one.
    events += "<" + Describe(element) + (children.Count() == 0 ? "" : "children") +
              (element.GetText(text, nullptr) ? "text" : "");
  }
  void EndElement() override { events += ">"; }
};

// Goes through the tree depth first, in document order, and passes over nodes that are not
// elements. The closing mark comes after the children, just as EndElement follows those of the
// stream.
void Walk(const XmlNode& element, std::string& events) {
  events += "<" + Describe(element);
  XmlChildren children;
  element.GetChildren(children);
  for (int i = 0; i < children.Count(); ++i) {
    XmlNode child;
    if (children.GetChild(i, child) && child.IsElement()) Walk(child, events);
  }
  events += ">";
}

class XmlStreamTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  // Uses env_, so it has to stay declared after it: members are initialised in the order of
  // declaration.
  std::string path_ = env_.dir() / "test.xml";
};

TEST_F(XmlStreamTest, ReadsThePlainFormAsTheTreeHoldsItAndLeavesTheRestToTheTree) {
  struct Case {
    std::string text;
    bool plain;
  };
  // The flag is the result expected of XmlStream::Read. Only texts marked true go on to be
  // compared with the tree; for the others the refusal is all that is checked, so a well-formed
  // text and a broken one look the same here.
  std::vector<Case> cases = {
      {"<a/>", true},
      {"<xml version=\"1.0\">\n<installer silent=\"1\" >\r\n\t<x a='1' b=\"&amp;&#x41;\" />\n"
       "</installer>\n</xml>\n",
       true},
      {"  <a v=\"x > y ' z\" w='\"'/>\n\n", true},
      {"<a v=\"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\"/>", true},
      {"<a v=\"line&#x0a;feed\ntwice&#x00;cut\" w=\"&#x141;&#65;&lt\"/>", true},
      {"<a><b v=\"1\"><c/></b><b v=\"2\"></b></a>", true},
      {"<a a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" a7=\"\" a8=\"\" a9=\"9\"/>", true},
      // Well formed, but not the plain form: the tree reads them.
      {"<?xml version=\"1.0\"?><a/>", false},
      {"<!DOCTYPE a><a/>", false},
      {"<!-- c --><a/>", false},
      {"<a><!-- c --></a>", false},
      {"<a><?pi?></a>", false},
      {"<a><![CDATA[x]]></a>", false},
      {"<a>text</a>", false},
      {"\xef\xbb\xbf<a/>", false},
      {"<a v = \"1\"/>", false},
      {"<a-b/>", false},
      {"<a></a >", false},
      {"<caf\xc3\xa9/>", false},
      // Not well formed.
      {"", false},
      {"  \n", false},
      {"<a>", false},
      {"<a></b>", false},
      {"<a/><b/>", false},
      {"<a v=\"1\"w=\"2\"/>", false},
      {"<a v=1/>", false},
      {"<a v=\"1/>", false},
      {"<a/ >", false},
  };
  const std::string valid =
      "<xml version=\"1.0\">\n<installer silent=\"1\" >\n</installer>\n</xml>\n";
  for (const malformed::Case& c : malformed::Descriptions(valid)) cases.push_back({c.text, false});
  // Tags across the blocks the file is read in, and one longer than a block.
  std::string many = "<a>";
  // Each element takes some 220 bytes, about 670,000 in all, and the growing number shifts where a
  // block boundary cuts a tag. The single value added after them is 716,800 bytes long.
  for (int i = 0; i < 3000; ++i) {
    many += "<b v=\"" + std::to_string(i) + std::string(200, 'x') + "\" w='&amp;'/>\n";
  }
  cases.push_back({many + "<c v=\"" + std::string(700 * 1024, 'y') + "\"/></a>", true});
  // What is not plain comes at the very end, so the answer can't be known before the whole text
  // has been read.
  cases.push_back({many + "</a><!-- after -->", false});

  for (const Case& c : cases) {
    // Shortened because the longest texts run to more than a megabyte.
    SCOPED_TRACE(c.text.substr(0, 80));
    testenv::WriteFile(path_, c.text);
    Recorder streamed;
    ASSERT_EQ(XmlStream::Read(HostPath(path_), streamed), c.plain);
    // Whatever the recorder has collected by the time of a refusal is not looked at.
    if (!c.plain) continue;
    XmlReader reader;
    ASSERT_TRUE(reader.Open(path_)) << reader.Error();
    XmlNode root;
    ASSERT_TRUE(reader.GetRoot(root));
    std::string tree;
    Walk(root, tree);
    EXPECT_EQ(streamed.events, tree);
  }
  Recorder none;
  EXPECT_FALSE(XmlStream::Read(HostPath(env_.dir() / "missing.xml"), none));
  EXPECT_FALSE(XmlStream::Read(HostPath(env_.dir().str()), none));  // a folder
}

}  // namespace
