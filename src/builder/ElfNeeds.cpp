#include "builder/ElfNeeds.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/ForkFile.h"

namespace {

struct ElfCloser {
  void operator()(Elf* elf) const { elf_end(elf); }
};
using ElfHandle = std::unique_ptr<Elf, ElfCloser>;

struct Freer {
  void operator()(char* bytes) const { std::free(bytes); }
};

// An object's bytes where libelf looks for what is asked here, in an image of the
// file's size: the header, the section headers, the dynamic sections and their strings.
// The rest of the image stays zero and is never touched (calloc of a block this large
// takes fresh pages from the system), so a library of megabytes costs a few small
// reads instead of being read whole.
class PartImage {
 public:
  bool Open(const HostPath& path) {
    if (!file_.OpenToRead(path)) return false;
    const long size = file_.GetForkSize();
    if (size < 4) return false;
    size_ = static_cast<uint64_t>(size);
    bytes_.reset(static_cast<char*>(std::calloc(size_, 1)));
    return bytes_ != nullptr;
  }
  // Reads length bytes at offset into the image; false when they lie outside the file
  // or cannot be read.
  bool Fill(uint64_t offset, uint64_t length) {
    if (offset > size_ || length > size_ - offset) return false;
    if (length == 0) return true;
    const long count = static_cast<long>(length);
    return file_.ReadAt(offset, bytes_.get() + offset, count) == count;
  }
  bool IsElf() const { return std::memcmp(bytes_.get(), ELFMAG, SELFMAG) == 0; }
  // libelf's view of what has been read so far.
  ElfHandle Read() const {
    ElfHandle elf(elf_memory(bytes_.get(), size_));
    if (elf && elf_kind(elf.get()) != ELF_K_ELF) elf.reset();
    return elf;
  }
  uint64_t Size() const { return size_; }

 private:
  ForkFile file_;
  uint64_t size_ = 0;
  std::unique_ptr<char, Freer> bytes_;
};

// Reads the section headers of the object into image; false when they cannot all be.
bool FillSectionHeaders(PartImage& image, ElfHandle* elf) {
  GElf_Ehdr header;
  if (gelf_getehdr(elf->get(), &header) == nullptr || header.e_shentsize == 0) return false;
  // With more sections than the header can count, the first section header holds the
  // count: read it first, then as many as libelf then finds.
  uint64_t filled = header.e_shentsize;
  if (!image.Fill(header.e_shoff, filled)) return false;
  for (;;) {
    *elf = image.Read();
    size_t count = 0;
    if (!*elf || elf_getshdrnum(elf->get(), &count) != 0) return false;
    if (count > (image.Size() - header.e_shoff) / header.e_shentsize) return false;
    const uint64_t needed = count * header.e_shentsize;
    if (needed <= filled) return true;
    if (!image.Fill(header.e_shoff + filled, needed - filled)) return false;
    filled = needed;
  }
}

}  // namespace

bool ReadNeededLibraries(const HostPath& path, std::vector<std::string>* needed,
                         std::vector<std::string>* runPaths) {
  needed->clear();
  if (runPaths != nullptr) runPaths->clear();
  if (elf_version(EV_CURRENT) == EV_NONE) return false;
  PartImage image;
  if (!image.Open(path) || !image.Fill(0, std::min<uint64_t>(image.Size(), sizeof(Elf64_Ehdr))) ||
      !image.IsElf()) {
    return false;
  }
  ElfHandle elf = image.Read();
  if (!elf || !FillSectionHeaders(image, &elf)) return false;
  // The dynamic sections and the string tables they name.
  bool dynamic = false;
  for (Elf_Scn* section = elf_nextscn(elf.get(), nullptr); section != nullptr;
       section = elf_nextscn(elf.get(), section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_DYNAMIC) continue;
    GElf_Shdr strings;
    Elf_Scn* linked = elf_getscn(elf.get(), header.sh_link);
    if (linked == nullptr || gelf_getshdr(linked, &strings) == nullptr ||
        !image.Fill(header.sh_offset, header.sh_size) ||
        !image.Fill(strings.sh_offset, strings.sh_size)) {
      return false;
    }
    dynamic = true;
  }
  if (!dynamic) return false;
  elf = image.Read();
  if (!elf) return false;
  for (Elf_Scn* section = elf_nextscn(elf.get(), nullptr); section != nullptr;
       section = elf_nextscn(elf.get(), section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_DYNAMIC) continue;
    Elf_Data* data = elf_getdata(section, nullptr);
    if (data == nullptr || header.sh_entsize == 0) return false;
    size_t count = header.sh_size / header.sh_entsize;
    for (size_t i = 0; i < count; ++i) {
      GElf_Dyn entry;
      if (gelf_getdyn(data, static_cast<int>(i), &entry) == nullptr) return false;
      if (entry.d_tag == DT_NULL) break;
      const bool isRunPath = entry.d_tag == DT_RPATH || entry.d_tag == DT_RUNPATH;
      if (entry.d_tag != DT_NEEDED && !(isRunPath && runPaths != nullptr)) continue;
      const char* name = elf_strptr(elf.get(), header.sh_link, entry.d_un.d_val);
      if (name == nullptr) return false;
      (isRunPath ? runPaths : needed)->emplace_back(name);
    }
  }
  return true;
}
