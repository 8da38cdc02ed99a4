#include "builder/ElfNeeds.h"

#include <gelf.h>
#include <libelf.h>

#include <memory>

#include "files/WholeFile.h"

namespace {

struct ElfCloser {
  void operator()(Elf* elf) const { elf_end(elf); }
};

}  // namespace

bool ReadNeededLibraries(const HostPath& path, std::vector<std::string>* needed,
                         std::vector<std::string>* runPaths) {
  needed->clear();
  if (runPaths != nullptr) runPaths->clear();
  std::string image;
  if (!ReadWholeFile(path, &image) || image.compare(0, 4, "\177ELF") != 0) return false;
  if (elf_version(EV_CURRENT) == EV_NONE) return false;
  std::unique_ptr<Elf, ElfCloser> elf(elf_memory(image.data(), image.size()));
  if (!elf || elf_kind(elf.get()) != ELF_K_ELF) return false;
  bool dynamic = false;
  for (Elf_Scn* section = elf_nextscn(elf.get(), nullptr); section != nullptr;
       section = elf_nextscn(elf.get(), section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_DYNAMIC) continue;
    Elf_Data* data = elf_getdata(section, nullptr);
    if (data == nullptr || header.sh_entsize == 0) return false;
    dynamic = true;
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
  return dynamic;
}
