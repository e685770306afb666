# Hash manifest format: the manifest text, the reader, their tests and the
# reader's fuzzer.
target_sources(tessel_tree PRIVATE manifest_text.cc)

tessel_gtest(manifest_test
  SOURCES manifest_text_test.cc
  LIBS tessel_tree)
