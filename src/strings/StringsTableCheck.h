// A look at an author's strings table before it goes into a bundle, so that the builder
// can say what the windows would show instead of its texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// False when bytes are not a well-formed strings table (the installer would read it as
// one without keys). Otherwise true, with the keys of the built-in English table that
// it has no text for, in order, in *missing.
bool FindMissingStringKeys(std::string_view bytes, std::vector<std::string>* missing);
