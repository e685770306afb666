# Hash manifest format: the manifest text, the reader, their tests and the
# reader's fuzzer.
target_sources(tessel_tree PRIVATE manifest_text.cc manifest_error.cc manifest_number.cc manifest_reader.cc)

# The shared test data beside the project, which tests read where present.
cmake_path(SET tessel_shared_testdata NORMALIZE "${PROJECT_SOURCE_DIR}/../shared/testdata")

tessel_gtest(manifest_test
  SOURCES manifest_text_test.cc manifest_reader_test.cc manifest_round_trip_test.cc manifest_suite_test.cc
  LIBS tessel_tree tessel_test_support)
target_compile_definitions(manifest_test PRIVATE TESSEL_SHARED_TESTDATA="${tessel_shared_testdata}")

# The reader's fuzzer.
tessel_fuzzer(manifest_fuzz SOURCES manifest_fuzz.cc LIBS tessel_tree)
