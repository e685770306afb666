# Test support for both builds: GoogleTest (built from Debian's sources with the
# cross compiler for Windows) and a Wine prefix fixture for the Windows tests.
enable_testing()

if(CMAKE_CROSSCOMPILING)
  set(TESSEL_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

  add_test(NAME wine.prefix.setup COMMAND "${CMAKE_SOURCE_DIR}/cmake/wine-prefix" setup)
  add_test(NAME wine.prefix.cleanup COMMAND "${CMAKE_SOURCE_DIR}/cmake/wine-prefix" cleanup)
  set_tests_properties(wine.prefix.setup PROPERTIES FIXTURES_SETUP wine
    ENVIRONMENT "TESSEL_WINEPREFIX=${TESSEL_WINEPREFIX}" TIMEOUT 300)
  set_tests_properties(wine.prefix.cleanup PROPERTIES FIXTURES_CLEANUP wine
    ENVIRONMENT "TESSEL_WINEPREFIX=${TESSEL_WINEPREFIX}")
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Environment shared by every test process.
set(TESSEL_TEST_ENV "LC_ALL=C.UTF-8")
if(CMAKE_CROSSCOMPILING)
  list(APPEND TESSEL_TEST_ENV "TESSEL_WINEPREFIX=${TESSEL_WINEPREFIX}")
endif()

# Marks a test as needing the Wine prefix on the Windows build.
function(tessel_test_properties name)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TESSEL_TEST_ENV}" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine)
  endif()
endfunction()

# tessel_gtest(name SOURCES ... LIBS ...): a GoogleTest executable. Natively its
# cases are discovered one by one; under Wine the executable is one test, since
# every Wine start costs time.
function(tessel_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    tessel_test_properties(${name} ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "${TESSEL_TEST_ENV}" ${T_PROPERTIES})
  endif()
endfunction()

# tessel_fuzzer(name SOURCES ... LIBS ...): a libFuzzer target, built by the
# fuzz preset only (Linux, clang) and run by .ci/fuzz.
function(tessel_fuzzer name)
  if(NOT TESSEL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
