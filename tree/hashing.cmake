# Tree hashing: sources, tests.
target_sources(tessel_tree PRIVATE
  blake2b.cc
  digest_file.cc
  digest_text.cc
  hash_tree.cc
  hashing_bar.cc
  hashing_job.cc
  relative_name.cc
  tree_walk.cc
  worker_pool.cc)

# BLAKE2b comes from libgcrypt: natively through pkg-config, for Windows the
# static libraries of the mingw package (with gpg-error and Winsock, which
# libgcrypt's static form needs).
if(WIN32)
  find_library(TESSEL_GCRYPT_LIBRARY NAMES libgcrypt.a REQUIRED)
  find_library(TESSEL_GPG_ERROR_LIBRARY NAMES libgpg-error.a REQUIRED)
  target_link_libraries(tessel_tree PRIVATE ${TESSEL_GCRYPT_LIBRARY} ${TESSEL_GPG_ERROR_LIBRARY} ws2_32)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TESSEL_GCRYPT REQUIRED IMPORTED_TARGET libgcrypt)
  target_link_libraries(tessel_tree PRIVATE PkgConfig::TESSEL_GCRYPT)
endif()

add_executable(hash_tree_probe hash_tree_probe.cc)
target_link_libraries(hash_tree_probe PRIVATE tessel_tree)
