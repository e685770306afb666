// Drives the download pieces in a real process, for the tests that need one:
//   bar SCENARIO        the download bar on standard error, by a clock the
//                       probe sets itself (complete, empty, stop, fail, wide)
//   move-aside PATH     moves PATH aside as the updater moves itself
//   move-aside-self     moves the running probe aside
#include <chrono>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "report/failure.h"
#include "report/output.h"
#include "updater/download_bar.h"
#include "updater/move_aside.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;

int run_bar(const std::string& scenario) {
  std::chrono::nanoseconds now = 1h;
  auto terminal = standard_error_terminal();
  auto at = [&](std::chrono::nanoseconds time) { now = 1h + time; };
  if (scenario == "empty") {
    DownloadBar bar(
        0, [&] { return now; }, terminal.get());
    bar.finish();
    return 0;
  }
  if (scenario == "wide") {
    // Wider than a 40-column terminal: the line takes two rows.
    DownloadBar bar(
        2, [&] { return now; }, terminal.get());
    bar.set_message("worlds/plugins/a_rather_long_plugin_name.xml");
    bar.increase_position();
    at(100ms);
    bar.set_message("b");
    bar.increase_position();
    at(200ms);
    bar.finish();
    return 0;
  }
  DownloadBar bar(
      3, [&] { return now; }, terminal.get());
  bar.set_message("a");
  bar.increase_position();
  if (scenario == "fail") fail("Can't retrieve file 'a': the server went away");
  at(500ms);
  bar.set_message("b");
  at(501ms);
  bar.increase_position();
  if (scenario == "stop") {
    bar.abandon();
    print_line("Error retrieving file 'b': stopped here.");
    return 0;
  }
  at(1000ms);
  bar.set_message("c");
  bar.increase_position();
  at(1500ms);
  bar.finish();
  return 0;
}

int run_probe(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[1] == "bar") return run_bar(args[2]);
  if (args.size() == 3 && args[1] == "move-aside") {
    move_updater_aside(path_from_utf8(args[2]));
    return 0;
  }
  if (args.size() == 2 && args[1] == "move-aside-self") {
    move_updater_aside(check(executable_path()));
    return 0;
  }
  return 2;
}

}  // namespace
}  // namespace tessel

int main(int argc, char** argv) {
  auto args = tessel::program_arguments(argc, argv);
  return tessel::run_program(tessel::Program::updater, [&] { return tessel::run_probe(args); });
}
