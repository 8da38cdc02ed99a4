/*
 * Keeps one heap block that is replaced by a larger one when a text needs it and is never shrunk.
 * From construction on, text_ points to at least one byte, and the methods here leave a
 * NUL-terminated text in it. A pointer from Text() goes stale as soon as a call makes the block
 * grow.
 */
#include "strings/CStringBuffer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text/TextEncoding.h"
#include "strings/Localized.h"

CStringBuffer::CStringBuffer() : text_(new char[1]), capacity_(1) { text_[0] = '\0'; }

CStringBuffer::CStringBuffer(int stringNumber) : CStringBuffer() {
  if (!LoadLocalized(stringNumber)) text_[0] = '\0';
}

CStringBuffer::~CStringBuffer() { delete[] text_; }

void CStringBuffer::Reserve(unsigned bytes) {
  if (capacity_ >= bytes) return;
  delete[] text_;
  capacity_ = bytes < 1 ? 1 : bytes;
  text_ = new char[capacity_];
  text_[0] = '\0';
}

bool CStringBuffer::Assign(const char* s) {
  if (s == nullptr) return false;
  size_t length = std::strlen(s);
  // A text from inside this buffer is never longer than the block, so it survives.
  Reserve(static_cast<unsigned>(length + 1));
  // memmove, because s may point into this block: with "abcd" held, Assign(Text() + 2) leaves
  // "cd".
  std::memmove(text_, s, length + 1);
  return true;
}

bool CStringBuffer::AssignCFString(const CFStringRef& s) {
  if (!s) return false;
  size_t units = s->Length();
  Reserve(static_cast<unsigned>(units + 1));
  std::string bytes;
  // The block was sized for one byte per UTF-16 unit, so a conversion that gives more bytes than
  // units counts as failed instead of running past the end.
  if (!platform::text::Encode(s->Units(), GetDefaultTextEncoding(), &bytes) ||
      bytes.size() > units) {
    text_[0] = '\0';
    return false;
  }
  std::memcpy(text_, bytes.data(), bytes.size());
  text_[bytes.size()] = '\0';
  return true;
}

bool CStringBuffer::LoadLocalized(int number) {
  CFStringRef text = CopyStringNumberText(number);
  if (!text) return false;
  // The result is dropped on purpose of the contract: a text that cannot be converted leaves the
  // buffer empty, yet the load succeeds.
  AssignCFString(text);
  return true;
}

unsigned CStringBuffer::Length() const { return static_cast<unsigned>(std::strlen(text_)); }

long CStringBuffer::ToLong() const {
  // strtol, unlike atol, has a defined answer for numbers out of range (they clamp).
  return std::strtol(text_, nullptr, 10);
}
