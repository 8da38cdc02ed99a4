#include "xml/XmlReader.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "xml/XmlNode.h"
#include "xml/XmlWellFormed.h"

namespace {

// Comments, declarations and processing instructions stay nodes, so that a file which
// does not begin with its wrapper element is seen as such. No escape processing and
// no whitespace conversion: attribute values arrive exactly as written. In fragment
// mode text outside the root element stays in the tree, where the structure check
// finds it.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_comments |
                                   pugi::parse_declaration | pugi::parse_pi | pugi::parse_doctype |
                                   pugi::parse_fragment;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// The parser's own message, starting in lower case to follow a line prefix.
std::string ParserError(const pugi::xml_parse_result& result) {
  std::string what = result.description();
  if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z') what[0] = static_cast<char>(what[0] + 32);
  return what;
}

}  // namespace

XmlReader::~XmlReader() { Close(); }

bool XmlReader::Open(const PathString& path) {
  HostPath host;
  PathToHostPath(path, &host);
  return Open(host);
}

bool XmlReader::Open(const HostPath& path) {
  Close();
  path_ = path;
  error_ = "the file cannot be read";
  std::unique_ptr<FILE, FileCloser> file(OpenStdFile(path, "rb"));
  if (!file) return false;
  if (fseek(file.get(), 0, SEEK_END) != 0) return false;
  long size = ftell(file.get());
  if (size < 0 || fseek(file.get(), 0, SEEK_SET) != 0) return false;
  if (size == 0) {
    error_ = "the file is empty";
    return false;
  }
  const auto length = static_cast<size_t>(size);

  // pugixml parses in place and takes the block over, so it lives as long as the tree.
  // The block ends in a NUL of its own: parsing in place without one loses the last
  // byte of text that ends the document.
  auto* bytes = static_cast<char*>(pugi::get_memory_allocation_function()(length + 1));
  if (bytes == nullptr) return false;
  if (fread(bytes, 1, length, file.get()) != length) {
    pugi::get_memory_deallocation_function()(bytes);
    return false;
  }
  file.reset();
  return Parse(bytes, length);
}

bool XmlReader::Open(std::string_view document) {
  Close();
  path_ = HostPath();
  error_ = "the file is empty";
  if (document.empty()) return false;
  error_ = "the document does not fit in memory";
  auto* bytes = static_cast<char*>(pugi::get_memory_allocation_function()(document.size() + 1));
  if (bytes == nullptr) return false;
  std::copy(document.begin(), document.end(), bytes);
  return Parse(bytes, document.size());
}

bool XmlReader::Parse(char* bytes, size_t length) {
  bytes[length] = '\0';
  const std::string_view text(bytes, length);
  if (!CheckXmlCharacters(text, &error_)) {
    pugi::get_memory_deallocation_function()(bytes);
    return false;
  }
  pugi::xml_parse_result result =
      tree_.load_buffer_inplace_own(bytes, length + 1, kParseOptions, pugi::encoding_utf8);
  if (!result) {
    error_ = XmlLinePrefix(text, static_cast<size_t>(result.offset)) + ParserError(result);
    tree_.reset();
    return false;
  }
  if (!CheckXmlStructure(tree_, text, &error_)) {
    tree_.reset();
    return false;
  }
  error_.clear();
  open_ = true;
  return true;
}

bool XmlReader::GetRoot(XmlNode& out) const {
  if (!open_) return false;
  pugi::xml_node first = tree_.first_child();
  if (!first) return false;
  out = XmlNode(first);
  return true;
}

void XmlReader::Close() {
  tree_.reset();
  open_ = false;
}
