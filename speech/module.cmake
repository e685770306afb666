# The Windows module parlance.dll, Lua 5.1 to load it, the stand-in readers
# and the tests that run them all under Wine.
include(lua51.cmake)

add_library(parlance SHARED module.cc reader_bindings.cc automation.cc win32_reader_port.cc parlance.def)
set_target_properties(parlance PROPERTIES PREFIX "")
target_link_libraries(parlance PRIVATE tessel_speech_selection lua51 ole32 oleaut32 uuid user32)
# -static also takes the thread library that the posix-model C++ runtime
# needs into the DLL, so that it imports system libraries and Lua only.
target_link_options(parlance PRIVATE -static)

# The stand-ins go to a folder of their own; each Wine test case copies the
# ones it needs beside its own copy of lua.exe.
set(speech_standins ${CMAKE_BINARY_DIR}/bin/speech-standins)

add_library(standin_dolapi SHARED standins/dolapi.c standins/standin_log.c standins/dolapi.def)
# A dolapi without its action entry point.
add_library(standin_dolapi_partial SHARED standins/dolapi.c standins/standin_log.c standins/dolapi_partial.def)
add_library(standin_nvda SHARED standins/nvda_client.c standins/standin_log.c standins/nvda_client.def)
target_compile_definitions(standin_nvda PRIVATE NVDA_CLIENT_CANCEL)
add_library(standin_nvda_nocancel SHARED standins/nvda_client.c standins/standin_log.c
  standins/nvda_client_nocancel.def)
add_library(standin_automation_server SHARED standins/automation_server.cc standins/standin_log.c
  standins/automation_server.def)
target_include_directories(standin_automation_server PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(standin_automation_server PRIVATE ole32 oleaut32 uuid advapi32)
target_link_options(standin_automation_server PRIVATE -static)
set_target_properties(standin_dolapi standin_dolapi_partial standin_nvda standin_nvda_nocancel standin_automation_server
  PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${speech_standins})
set_target_properties(standin_dolapi PROPERTIES OUTPUT_NAME dolapi)
set_target_properties(standin_dolapi_partial PROPERTIES OUTPUT_NAME dolapi RUNTIME_OUTPUT_DIRECTORY ${speech_standins}/partial)
set_target_properties(standin_nvda PROPERTIES OUTPUT_NAME nvdaControllerClient32)
set_target_properties(standin_nvda_nocancel PROPERTIES OUTPUT_NAME nvdaControllerClient32
  RUNTIME_OUTPUT_DIRECTORY ${speech_standins}/nocancel)
set_target_properties(standin_automation_server PROPERTIES OUTPUT_NAME parlance_test_server)

add_executable(reader_windows standins/reader_windows.cc)
target_link_libraries(reader_windows PRIVATE user32)
add_executable(export_caller standins/export_caller.c)
set_target_properties(reader_windows export_caller PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${speech_standins})

# The export table and the imports, read on the build machine.
add_test(NAME speech.exports COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.sh $<TARGET_FILE:parlance>)
set_tests_properties(speech.exports PROPERTIES ENVIRONMENT "${TESSEL_TEST_ENV}")

# The stand-in automation server, registered into the test prefix.
add_test(NAME speech.server.register
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} regsvr32 /s $<TARGET_FILE:standin_automation_server>)
tessel_test_properties(speech.server.register FIXTURES_SETUP speech_server)

tessel_gtest(speech_wine_test SOURCES wine_test.cc reader_scene_test.cc LIBS tessel_test_support
  PROPERTIES RESOURCE_LOCK speech_registry TIMEOUT 300)
target_include_directories(speech_wine_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(speech_wine_test PRIVATE advapi32)
add_dependencies(speech_wine_test lua parlance standin_dolapi standin_dolapi_partial standin_nvda standin_nvda_nocancel
  standin_automation_server reader_windows export_caller)
set_tests_properties(speech_wine_test PROPERTIES FIXTURES_REQUIRED "wine;speech_server")

add_test(NAME speech.dolphin.code_page COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/code_page_test.sh ${CMAKE_BINARY_DIR}/bin)
tessel_test_properties(speech.dolphin.code_page)
