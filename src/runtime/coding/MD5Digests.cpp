// MD5 digests; see MD5Digests.h.
#include "runtime/coding/MD5Digests.h"

#include <openssl/evp.h>

#include <string>

#include "platform/Exceptions.h"

namespace vt {

// Wraps OpenSSL's EVP digest functions: a context owns one EVP_MD_CTX, and a digest takes MD5Init,
// then updates, then MD5Final, with an OpenSSL failure raised as an exception. MD5Value runs that
// whole order on a context of its own.
TMD5Digest pswDeveloper{};

MD5Context::MD5Context() : FCtx(EVP_MD_CTX_new()) {
  if (!FCtx) throw Exception("MD5Init: out of memory");
}

MD5Context::~MD5Context() { EVP_MD_CTX_free(FCtx); }

void MD5Init(MD5Context& Context) {
  if (EVP_DigestInit_ex(Context.FCtx, EVP_md5(), nullptr) != 1) throw Exception("MD5Init: digest not available");
}

void MD5Update(MD5Context& Context, const void* Bytes, std::size_t Count) {
  if (EVP_DigestUpdate(Context.FCtx, Bytes, Count) != 1) throw Exception("MD5Update: context not initialised");
}

void MD5Final(MD5Context& Context, TMD5Digest& Digest) {
  unsigned int len = 0;
  // The length check holds the result to the 16 bytes of TMD5Digest. The outcome is kept in ok so
  // that the context is reset on failure too, before the exception leaves.
  const bool ok = EVP_DigestFinal_ex(Context.FCtx, Digest.data(), &len) == 1 && len == Digest.size();
  EVP_MD_CTX_reset(Context.FCtx);  // wipes the state
  if (!ok) throw Exception("MD5Final: context not initialised");
}

TMD5Digest MD5Value(std::string_view Text) {
  MD5Context context;
  TMD5Digest digest{};
  MD5Init(context);
  MD5Update(context, Text.data(), Text.size());
  MD5Final(context, digest);
  return digest;
}

bool CompareMD5(const TMD5Digest& A, const TMD5Digest& B) { return A == B; }

TMD5Digest DeveloperPasswordDigest() {
  // The digest alone: the password itself stands nowhere in the program.
  return {0x76, 0x38, 0xB5, 0x27, 0x6A, 0xD2, 0x92, 0xA5, 0xF7, 0xBF, 0x68, 0x24, 0x19, 0xDA, 0xDA, 0x53};
}

}  // namespace vt
