// The description read element by element against its tree: whatever XmlStream reads to
// the end, XmlReader must open, and the elements must come in the same order with the
// same names and the same decoded values of every attribute a description uses (and of
// the short names the seeds add). An input XmlStream turns down is not compared: the
// installer reads it through the tree.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "xml/XmlAttributes.h"
#include "xml/XmlChildren.h"
#include "xml/XmlNode.h"
#include "xml/XmlReader.h"
#include "xml/XmlStream.h"

namespace {

const char* const kNames[] = {
    "version", "steps", "min_os_version", "silent", "run_end_script", "location", "domain",
    "replace", "name",  "fdflags",        "file_type", "creator_type", "dname",  "rname",
    "mode",    "mtime", "target",         "item",   "size",           "resource", "a",
    "b",       "c"};

void Describe(const XmlNode& element, std::string& out) {
  CStringBuffer text;
  out += "<";
  out += element.GetName(text) && text.Text() != nullptr ? text.Text() : "?";
  XmlAttributes attributes;
  if (!element.GetAttributes(attributes)) std::abort();
  for (const char* name : kNames) {
    XmlNode value;
    if (!attributes.Find(name, value)) continue;
    out += std::string(" ") + name + "=";
    if (value.GetText(text, nullptr) && text.Text() != nullptr) out += text.Text();
    out += ";";
  }
  out += "\n";
}

struct Recorder : XmlStream::Handler {
  std::string events;
  void StartElement(const XmlNode& element) override { Describe(element, events); }
  void EndElement() override { events += ">\n"; }
};

void Walk(const XmlNode& element, std::string& events) {
  Describe(element, events);
  XmlChildren children;
  element.GetChildren(children);
  for (int i = 0; i < children.Count(); ++i) {
    XmlNode child;
    if (!children.GetChild(i, child)) std::abort();
    if (child.IsElement()) Walk(child, events);
  }
  events += ">\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::ScratchFolder() + "/description.xml";
  fuzzsupport::WriteBytes(path, data, size);
  Recorder streamed;
  if (!XmlStream::Read(HostPath(path), streamed)) return 0;

  XmlReader reader;
  if (!reader.Open(HostPath(path))) std::abort();  // the stream took a faulty document
  XmlNode root;
  if (!reader.GetRoot(root)) std::abort();
  // The first top-level node may be other than the root element only in forms the
  // stream turns down.
  if (!root.IsElement()) std::abort();
  std::string walked;
  Walk(root, walked);
  if (walked != streamed.events) std::abort();
  return 0;
}
