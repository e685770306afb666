# Tree hashing: sources, tests.
target_sources(tessel_tree PRIVATE)
