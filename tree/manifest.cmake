# Hash manifest format: sources, tests.
target_sources(tessel_tree PRIVATE)
