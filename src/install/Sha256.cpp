/*
 * Runs libcrypto's SHA-256 in the object's own buffer, from set-up to hexadecimal text.
 */
#include "install/Sha256.h"

#include <openssl/sha.h>

// The header reserves plain bytes for the context; a larger one must stop the build.
static_assert(sizeof(SHA256_CTX) <= 256);

Sha256::Sha256() { SHA256_Init(reinterpret_cast<SHA256_CTX*>(state_)); }

void Sha256::Update(const void* data, size_t size) {
  SHA256_Update(reinterpret_cast<SHA256_CTX*>(state_), data, size);
}

std::string Sha256::FinishHex() {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_Final(digest, reinterpret_cast<SHA256_CTX*>(state_));
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    // High half first: 0xA7 gives a7.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}
