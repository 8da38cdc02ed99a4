/*
 * Holds one shared system string and converts it on request; ref_ is the only state, and null
 * means empty. The conversions to byte strings go through platform::text::Encode, while the UTF-16
 * ones copy the units as they are. Loading by number goes through CopyLocalizedString, which
 * answers a missing key with the key itself, so LoadLocalized has to tell that answer from a real
 * text.
 */
#include "strings/CFStringHolder.h"

#include <algorithm>
#include <cstring>

#include "platform/text/StringCompare.h"
#include "platform/text/TextEncoding.h"
#include "strings/Localized.h"

CFStringHolder::CFStringHolder(CFStringRef ref) : ref_(std::move(ref)) {}

CFStringHolder::CFStringHolder(const char* text) : ref_(CreateCFString(text)) {}

// A failed lookup is not reported here; it shows only as an empty holder.
CFStringHolder::CFStringHolder(int stringNumber) : ref_(nullptr) { LoadLocalized(stringNumber); }

void CFStringHolder::Release() { ref_.reset(); }

unsigned CFStringHolder::Length() const { return ref_ ? static_cast<unsigned>(ref_->Length()) : 0; }

bool CFStringHolder::Assign(const char* s) {
  Release();
  ref_ = CreateCFString(s);
  return ref_ != nullptr;
}

bool CFStringHolder::GetPascalString(Str255 out) const {
  // Set first, so that each failure below leaves a valid Pascal string of length 0.
  out[0] = 0;
  if (!ref_) return false;
  std::string bytes;
  if (!platform::text::Encode(ref_->Units(), GetDefaultTextEncoding(), &bytes)) return false;
  // The length has to fit in the one byte out[0]. A longer text is refused whole, not cut.
  if (bytes.size() > 255) return false;
  out[0] = static_cast<unsigned char>(bytes.size());
  std::memcpy(out + 1, bytes.data(), bytes.size());
  return true;
}

bool CFStringHolder::GetHFSUniStr255(HFSUniStr255* out) const {
  if (out == nullptr) return false;
  out->length = 0;
  if (!ref_) return false;
  // Unlike GetPascalString, this cuts: a text of 300 units gives 255 and still returns true.
  size_t count = std::min<size_t>(ref_->Length(), 255);
  std::copy_n(ref_->Units().data(), count, out->unicode);
  out->length = static_cast<UInt16>(count);
  return count != 0;
}

std::string CFStringHolder::ToString(CFStringEncoding encoding) const {
  if (!ref_ || ref_->Length() == 0) return std::string();
  std::string bytes;
  if (!platform::text::Encode(ref_->Units(), encoding, &bytes)) return std::string();
  return bytes;
}

std::string CFStringHolder::ToString() const { return ToString(GetDefaultTextEncoding()); }

char16_t* CFStringHolder::CopyUTF16() const {
  if (!ref_) return nullptr;
  const std::u16string& units = ref_->Units();
  // A held string of length 0 gives an array with just the 0, not null.
  auto* copy = new char16_t[units.size() + 1];
  std::copy(units.begin(), units.end(), copy);
  copy[units.size()] = 0;
  return copy;
}

bool CFStringHolder::LoadLocalized(int number) {
  Release();
  CFStringRef key = CreateStringNumberKey(number);
  if (!key) return false;
  CFStringRef text = CopyLocalizedString(key, key);
  // The key was also passed as the value if missing, so getting it back means that no table has
  // the number: "129" for 129 is a failure. text is null when there is no main bundle.
  if (text && platform::text::CompareNumerically(text->Units(), key->Units()) != 0) {
    ref_ = std::move(text);
    return true;
  }
  return false;
}
