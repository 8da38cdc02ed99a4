#include "xml/XmlReader.h"

#include <cstdio>
#include <memory>

#include "xml/XmlNode.h"

namespace {

// Comments, declarations and processing instructions stay nodes, so that a file which
// does not begin with its wrapper element is seen as such. No escape processing and
// no whitespace conversion: attribute values arrive exactly as written.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_comments |
                                   pugi::parse_declaration | pugi::parse_pi | pugi::parse_doctype;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

}  // namespace

XmlReader::~XmlReader() { Close(); }

bool XmlReader::Open(const PathString& path) {
  Close();
  path_ = path;
  std::unique_ptr<FILE, FileCloser> file(OpenStdFile(path, "rb"));
  if (!file) return false;
  if (fseek(file.get(), 0, SEEK_END) != 0) return false;
  long size = ftell(file.get());
  if (size <= 0 || fseek(file.get(), 0, SEEK_SET) != 0) return false;

  // pugixml parses in place and takes the block over, so it lives as long as the tree.
  void* bytes = pugi::get_memory_allocation_function()(static_cast<size_t>(size));
  if (bytes == nullptr) return false;
  if (fread(bytes, 1, static_cast<size_t>(size), file.get()) != static_cast<size_t>(size)) {
    pugi::get_memory_deallocation_function()(bytes);
    return false;
  }
  file.reset();

  pugi::xml_parse_result result = tree_.load_buffer_inplace_own(bytes, static_cast<size_t>(size),
                                                                kParseOptions, pugi::encoding_auto);
  if (!result) {
    tree_.reset();
    return false;
  }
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
