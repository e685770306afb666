# The download step: the download bar, destinations, the containment of
# manifest names, moving the running updater aside, and the step itself.
add_library(tessel_download STATIC
  bar_terminal.cc
  contained_name.cc
  destination.cc
  download_bar.cc
  download_files.cc
  move_aside.cc)
target_link_libraries(tessel_download PUBLIC tessel_report tessel_repository)
target_link_libraries(tessel-updater PRIVATE tessel_download)

add_executable(download_probe download_probe.cc)
target_link_libraries(download_probe PRIVATE tessel_download)

tessel_gtest(download_test
  SOURCES download_bar_test.cc destination_test.cc move_aside_test.cc
  LIBS tessel_download tessel_test_support)
add_dependencies(download_test download_probe)

# The bar on real terminals: its bytes through a pseudo-terminal, the screen
# it leaves in tmux (under Wine a pseudo-terminal is a console), and nothing
# on standard error when that is a file.
if(CMAKE_CROSSCOMPILING)
  add_test(NAME download_bar_terminal_test
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/download_bar_terminal_test.py windows
      $<TARGET_FILE:download_probe> ${CMAKE_CROSSCOMPILING_EMULATOR})
else()
  add_test(NAME download_bar_terminal_test
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/download_bar_terminal_test.py posix $<TARGET_FILE:download_probe>)
endif()
tessel_test_properties(download_bar_terminal_test)

# The containment of manifest names under both rules.
tessel_fuzzer(contained_name_fuzz SOURCES contained_name_fuzz.cc LIBS tessel_download)
