// Reading the attributes of one package description element into item fields.
#pragma once

#include <cstdint>
#include <string>

#include "files/PathString.h"

class InstallItem;
class XmlNode;

// The decoded text of attribute name of element; false (out unchanged) when absent.
bool ReadTextAttribute(const XmlNode& element, const char* name, std::string& out);
// The decimal value of attribute name of element; false (out unchanged) when absent.
bool ReadNumberAttribute(const XmlNode& element, const char* name, long& out);

// The optional mode and mtime attributes of a file, folder or link element: the node's
// permission bits and modification date. A value that is not a plain decimal number
// is ignored, as old readers ignore the attributes themselves.
void ReadModeAndDate(const XmlNode& element, InstallItem& node);
// The optional dsize and rsize attributes of a file element: the bytes of its data and
// resource forks, -1 where absent or not a plain decimal number from 0 up.
void ReadForkSizes(const XmlNode& element, int64_t* dataSize, int64_t* resourceSize);
// Gives the object made at path the node's permission bits and date, when it has them.
// Called once the object is complete (a folder: once its children are in it), so that
// neither a read-only mode nor the date is disturbed by writing it.
void ApplyModeAndDate(const HostPath& path, const InstallItem& node);
