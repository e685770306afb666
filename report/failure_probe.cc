// A small program that raises each kind of unexpected failure on request, so
// tests can check the report a real process writes and its exit status.
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "report/failure.h"
#include "report/output.h"

using namespace tessel;

static int probe(const std::vector<std::string>& args) {
  std::string mode = args.size() > 1 ? args[1] : "";
  if (mode == "worded") fail("Can't read entry in current directory: entity not found");
  if (mode == "result") check(File::open_read(path_from_utf8("no such file")), "Fixed text.");
  if (mode == "result-elsewhere") check(File::create(path_from_utf8("no such folder/x")), "Other text.");
  if (mode == "generic") check(File::open_read(path_from_utf8("no such file")));
  if (mode == "value") check_present(std::optional<int>());
  if (mode == "worker") {
    // Like a hashing worker: an unnamed thread reports, the main thread then
    // ends the program without a second report.
    bool failed = false;
    std::thread worker([&] {
      try {
        fail("a worker's failure");
      } catch (const FailureRaised&) {
        failed = true;
      }
    });
    worker.join();
    if (failed) end_after_reported_failure();
  }
  if (mode == "named") {
    std::thread worker([] {
      set_thread_name("fetcher");
      try {
        fail("a named thread's failure");
      } catch (const FailureRaised&) {
      }
    });
    worker.join();
    fail("and then the main thread's");
  }
  if (mode == "open" && args.size() > 2) {
    auto opened = File::open_read(path_from_utf8(args[2]));
    if (opened) return 0;
    IoError error = IoError::from_os(opened.error());
    print_line(error.short_description());
    print_line(error.display());
    print_line(error.diagnostic());
    return 0;
  }
  print_line("printed before the failure");
  return 3;
}

int main(int argc, char** argv) {
  auto args = program_arguments(argc, argv);
  Program program = args.size() > 2 && args[2] == "builder" ? Program::manifest_builder : Program::updater;
  return run_program(program, [&] { return probe(args); });
}
