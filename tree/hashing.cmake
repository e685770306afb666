# Tree hashing: sources, tests.
target_sources(tessel_tree PRIVATE
  blake2b.cc
  digest_file.cc
  digest_text.cc
  hash_tree.cc
  hashing_bar.cc
  hashing_job.cc
  hashing_queue.cc
  relative_name.cc
  tree_walk.cc)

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

# Unit tests of the parts.
# Label "threads": the tests of threaded code, which the tsan preset runs.
tessel_gtest(hashing_test
  SOURCES digest_test.cc relative_name_test.cc hashing_queue_test.cc hashing_bar_test.cc
  LIBS tessel_tree tessel_test_support
  PROPERTIES LABELS threads)

# The whole tree hashing in a real process, over small trees and over a tree
# with links made natively (so also host-side links under Wine) by a fixture
# step before the tests.
# In the temporary folder, not the build tree: the tests walk it as an
# unprivileged user, who may not reach a build tree below /root.
string(MD5 build_id "${CMAKE_CURRENT_BINARY_DIR}")
set(TESSEL_HASHING_FIXTURE "/tmp/tessel-hashing-fixture-${build_id}")
add_test(NAME hashing.fixture.setup
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/hashing_fixture.sh setup ${TESSEL_HASHING_FIXTURE})
add_test(NAME hashing.fixture.cleanup
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/hashing_fixture.sh cleanup ${TESSEL_HASHING_FIXTURE})
set_tests_properties(hashing.fixture.setup PROPERTIES FIXTURES_SETUP hashing_tree)
set_tests_properties(hashing.fixture.cleanup PROPERTIES FIXTURES_CLEANUP hashing_tree)
if(CMAKE_CROSSCOMPILING)
  # Wine maps the Unix root to drive Z:.
  string(REPLACE "/" "\\\\" fixture_for_windows "Z:${TESSEL_HASHING_FIXTURE}/tree")
  set(fixture_tree "${fixture_for_windows}")
else()
  set(fixture_tree "${TESSEL_HASHING_FIXTURE}/tree")
endif()
tessel_gtest(hash_tree_test
  SOURCES hash_tree_test.cc
  LIBS tessel_tree tessel_test_support
  PROPERTIES FIXTURES_REQUIRED hashing_tree LABELS threads)
target_compile_definitions(hash_tree_test PRIVATE "TESSEL_HASHING_FIXTURE_TREE=\"${fixture_tree}\"")
add_dependencies(hash_tree_test hash_tree_probe)
if(CMAKE_CROSSCOMPILING)
  set_property(TEST hash_tree_test APPEND PROPERTY FIXTURES_REQUIRED hashing_tree)
endif()
