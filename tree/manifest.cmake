# Hash manifest format: the manifest text, the reader, their tests and the
# reader's fuzzer.
target_sources(tessel_tree PRIVATE manifest_text.cc manifest_error.cc manifest_number.cc manifest_reader.cc)

# The shared test data beside the project, which tests read where present.
cmake_path(SET tessel_shared_testdata NORMALIZE "${PROJECT_SOURCE_DIR}/../shared/testdata")

tessel_gtest(manifest_test
  SOURCES manifest_text_test.cc manifest_reader_test.cc manifest_round_trip_test.cc manifest_suite_test.cc
  LIBS tessel_tree tessel_test_support)
target_compile_definitions(manifest_test PRIVATE TESSEL_SHARED_TESTDATA="${tessel_shared_testdata}")

# The reader's fuzzer: its sources, and the I/O error texts they use, are
# compiled again here with the fuzzer's and the sanitizers' instrumentation.
# It takes platform/io_error.cc alone rather than tessel_report, whose failure
# reports need std::source_location, which clang 14 cannot give with
# libstdc++. The fuzzer is built on Linux only.
if(TESSEL_FUZZ)
  add_executable(manifest_fuzz manifest_fuzz.cc manifest_text.cc manifest_error.cc manifest_number.cc manifest_reader.cc
    ${PROJECT_SOURCE_DIR}/platform/io_error.cc ${PROJECT_SOURCE_DIR}/platform/os_error-posix.cc
    ${PROJECT_SOURCE_DIR}/platform/utf8.cc)
  target_include_directories(manifest_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(manifest_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(manifest_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
