/*
 * Computes BLAKE2b-512 through a libgcrypt digest handle that each object opens in its constructor
 * and closes in its destructor. Data goes in through update in pieces of any size, and finish
 * copies the result out.
 */
#include "tree/blake2b.h"

#include <gcrypt.h>

#include <algorithm>
#include <string>

#include "report/failure.h"

namespace tessel {

namespace {

// libgcrypt must be initialised once before any other call, and before two
// threads use it; a function-local static gives exactly that.
void initialise_gcrypt() {
  static const bool initialised = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) fail("libgcrypt is older than the one built against");
    // Secure memory must be settled before initialisation is declared finished.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)initialised;
}

}  // namespace

Blake2b512::Blake2b512() {
  initialise_gcrypt();
  gcry_md_hd_t handle = nullptr;
  gcry_error_t error = gcry_md_open(&handle, GCRY_MD_BLAKE2B_512, 0);
  if (error != 0) fail(std::string("BLAKE2b-512 is not available: ") + gcry_strerror(error));
  handle_ = handle;
}

Blake2b512::~Blake2b512() { gcry_md_close(static_cast<gcry_md_hd_t>(handle_)); }

void Blake2b512::update(const void* data, std::size_t size) {
  gcry_md_write(static_cast<gcry_md_hd_t>(handle_), data, size);
}

Blake2b512::Digest Blake2b512::finish() {
  // Reading finalises the handle, so each update has to come before it. The bytes belong to the
  // handle and go away with it, hence the copy.
  const unsigned char* bytes = gcry_md_read(static_cast<gcry_md_hd_t>(handle_), GCRY_MD_BLAKE2B_512);
  Digest digest{};
  std::copy_n(bytes, digest_size, digest.begin());
  return digest;
}

}  // namespace tessel
