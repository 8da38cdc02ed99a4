// SHA-256 over bytes given in pieces, with libcrypto's processor-specific code.
#pragma once

#include <cstddef>
#include <string>

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t size);
  // The digest in lower-case hexadecimal; the object is spent.
  std::string FinishHex();

 private:
  alignas(64) unsigned char state_[256];
};
