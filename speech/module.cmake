# The Windows module and its Wine tests.
