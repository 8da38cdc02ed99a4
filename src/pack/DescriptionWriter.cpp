/*
 * Turns an in-memory package into its XML description in one forward pass, with no tree built and
 * nothing gone back to. WriteDescription opens the writer, puts the settings in the root tag,
 * sends each top-level item through WriteItem, adds the desktop parts and closes. WriteItem picks
 * the element by the node's kind, and the container elements come back to it through
 * WriteChildren, so nesting in the output follows nesting in memory. The XmlWriter is the only
 * state shared, so the order of calls is the order of the text.
 */
#include "pack/DescriptionWriter.h"

#include <cinttypes>
#include <cstdio>

#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallLink.h"
#include "install/ItemKeywords.h"
#include "pack/XmlWriter.h"
#include "package/DesktopParts.h"
#include "package/InstallerPackage.h"

namespace {

// The longest value, -9223372036854775808, takes 20 characters and a terminator, so 24 bytes
// always hold it.
void WriteInt64(XmlWriter& writer, int64_t value) {
  char digits[24];
  snprintf(digits, sizeof digits, "%" PRId64, value);
  writer.WriteText(digits);
}

// The optional mode and mtime attributes of a file, folder or link.
void WriteModeAndDate(XmlWriter& writer, const InstallItem& node) {
  // Presence decides, not the value: a mode of 0 is still written, while an unset one leaves the
  // attribute out. The number is decimal, so permissions 0644 appear as 420.
  if (node.mode) writer.WriteText(" mode=\"").WriteUnsigned(*node.mode).WriteText("\"");
  if (node.modified) {
    writer.WriteText(" mtime=\"");
    WriteInt64(writer, *node.modified);
    writer.WriteText("\"");
  }
}

// The optional dsize or rsize attribute of a file: nothing for an unknown size (-1).
void WriteForkSize(XmlWriter& writer, const char* name, int64_t size) {
  // Zero is a known size and is written: a file with both forks empty, as ReadFileFromDisk sets it
  // up, gets dsize="0".
  if (size < 0) return;
  writer.WriteText(" ").WriteText(name).WriteText("=\"");
  WriteInt64(writer, size);
  writer.WriteText("\"");
}

// Recurses through WriteItem, so stack use grows with the depth of the tree; siblings keep their
// order.
void WriteChildren(XmlWriter& writer, const InstallItem& node) {
  for (const auto& child : node.Children()) WriteItem(writer, *child);
}

void WriteTopItem(XmlWriter& writer, const InstallItem& item) {
  writer.WriteText("<install_item location=\"")
      .WriteText(KeywordWord(LocationKeywords(), item.location))
      .WriteText("\" domain=\"")
      .WriteText(KeywordWord(DomainKeywords(), item.domain))
      .WriteText("\" replace=\"")
      .WriteText(KeywordWord(ReplaceKeywords(), item.replace))
      .WriteText("\">\n");
  WriteChildren(writer, item);
  writer.WriteText("</install_item>\n");
}

// Type and creator go out as plain numbers: 'TEXT' is 1413830740. Names are escaped because a
// quote or ampersand in one would break the attribute, and they are passed as bare pointers, so
// each must end in a NUL.
void WriteFile(XmlWriter& writer, const InstallFile& file) {
  writer.WriteText("<install_file name=\"")
      .WriteEscaped(file.Name().data())
      .WriteText("\" file_type=\"")
      .WriteUnsigned(file.file_type)
      .WriteText("\" creator_type=\"")
      .WriteUnsigned(file.creator_type)
      .WriteText("\" fdflags=\"")
      .WriteUnsigned16(file.fdflags)
      .WriteText("\"");
  if (file.hasData) {
    writer.WriteText(" dname=\"").WriteEscaped(file.DataName().data()).WriteText("\"");
  }
  if (file.hasResource) {
    writer.WriteText(" rname=\"").WriteEscaped(file.ResourceName().data()).WriteText("\"");
  }
  // Both conditions must hold for a size to appear: the fork is present and its size is not
  // negative.
  if (file.hasData) WriteForkSize(writer, "dsize", file.dsize);
  if (file.hasResource) WriteForkSize(writer, "rsize", file.ResourceSize());
  WriteModeAndDate(writer, file);
  writer.WriteText(" />\n");
}

void WriteFolder(XmlWriter& writer, const InstallFolder& folder) {
  writer.WriteText("<install_folder name=\"")
      .WriteEscaped(folder.name.c_str())
      .WriteText("\" fdflags=\"")
      .WriteUnsigned16(folder.fdflags)
      .WriteText("\"");
  WriteModeAndDate(writer, folder);
  writer.WriteText(" >\n");
  WriteChildren(writer, folder);
  writer.WriteText("</install_folder>\n");
}

// A link read by ReadLinkFromDisk gets a date but no mode, so its element normally has mtime
// alone.
void WriteLink(XmlWriter& writer, const InstallLink& link) {
  writer.WriteText("<install_link name=\"")
      .WriteEscaped(link.name.c_str())
      .WriteText("\" target=\"")
      .WriteEscaped(link.target.c_str())
      .WriteText("\"");
  WriteModeAndDate(writer, link);
  writer.WriteText(" />\n");
}

void WriteDesktopParts(XmlWriter& writer, const DesktopParts& parts) {
  for (const DesktopEntryPart& entry : parts.entries) {
    writer.WriteText("<desktop_entry item=\"")
        .WriteSigned(entry.item)
        .WriteText("\" resource=\"")
        .WriteEscaped(entry.resource.c_str())
        .WriteText("\" name=\"")
        .WriteEscaped(entry.name.c_str())
        .WriteText("\" />\n");
  }
  for (const DesktopIconPart& icon : parts.icons) {
    writer.WriteText("<desktop_icon size=\"")
        .WriteSigned(icon.size)
        .WriteText("\" resource=\"")
        .WriteEscaped(icon.resource.c_str())
        .WriteText("\" name=\"")
        .WriteEscaped(icon.name.c_str())
        .WriteText("\" />\n");
  }
  for (const DesktopCommandPart& command : parts.commands) {
    writer.WriteText("<desktop_command item=\"")
        .WriteSigned(command.item)
        .WriteText("\" name=\"")
        .WriteEscaped(command.name.c_str())
        .WriteText("\" target=\"")
        .WriteEscaped(command.target.c_str())
        .WriteText("\" />\n");
  }
}

}  // namespace

// The casts rely on kind matching the object's real class. Any kind without a case of its own is
// written as a top-level install_item.
void WriteItem(XmlWriter& writer, const InstallItem& node) {
  switch (node.kind) {
    case InstallItem::kFile:
      WriteFile(writer, static_cast<const InstallFile&>(node));
      break;
    case InstallItem::kFolder:
      WriteFolder(writer, static_cast<const InstallFolder&>(node));
      break;
    case InstallItem::kLink:
      WriteLink(writer, static_cast<const InstallLink&>(node));
      break;
    default:
      WriteTopItem(writer, node);
      break;
  }
}

bool WriteDescription(const InstallerPackage& package, const HostPath& path) {
  XmlWriter writer;
  if (!writer.Open(path)) return false;
  // Signed, all four: the reader saturates, so a negative setting written as its
  // unsigned form (4294967295 for -1) would come back as 2147483647. Values from 0 up,
  // all a builder makes, are the same digits either way.
  const PackageSettings& settings = package.settings;
  const char* element = package.archivedPayloads ? InstallerPackage::kArchivedElement
                                                 : InstallerPackage::kPlainElement;
  // The last value's quote is left open here. Either the hash attribute closes it and leaves its
  // own open, or the tag's end closes it, so an attribute added between must keep that pattern.
  writer.WriteText("<")
      .WriteText(element)
      .WriteText(" steps=\"")
      .WriteSigned(settings.steps)
      .WriteText("\" min_os_version=\"")
      .WriteSigned(settings.min_os_version)
      .WriteText("\" silent=\"")
      .WriteSigned(settings.silent)
      .WriteText("\" run_end_script=\"")
      .WriteSigned(settings.run_end_script);
  if (package.archivedPayloads && !package.payloadIndexHash.empty()) {
    writer.WriteText("\" ").WriteText(InstallerPackage::kIndexHashAttribute).WriteText("=\"");
    writer.WriteEscaped(package.payloadIndexHash.c_str());
  }
  writer.WriteText("\" >\n");
  for (const auto& item : package.Items()) WriteItem(writer, *item);
  WriteDesktopParts(writer, package.desktop);
  writer.WriteText("</").WriteText(element).WriteText(">\n");
  // Results of single writes are not looked at on the way; Close gives the final answer.
  return writer.Close();
}
