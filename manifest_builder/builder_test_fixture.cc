/*
 * Runs the builder as a child process for the tests and turns what it leaves behind into values
 * they can compare. run_builder captures both output streams, and split_output then derives the
 * message lines from standard output. The fake git is driven through files in its own folder:
 * install_fake_git writes the status it will return, and the two readers parse the logs it appends
 * to, so calls from several runs in one folder accumulate.
 */
#include "manifest_builder/builder_test_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "tree/blake2b.h"
#include "tree/digest_text.h"

namespace tessel::testing {

// path_ is initialized from scratch_, so scratch_ must stay declared before it in the class.
WorkingCopy::WorkingCopy(const std::string& sub) : path_(sub.empty() ? scratch_.path() : scratch_ / sub) {
  std::filesystem::create_directories(path_);
}

std::vector<std::string> WorkingCopy::top_entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(path_to_utf8(entry.path().filename()));
  // Directory iteration has no specified order, and tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

// The hashing bar redraws its line after carriage returns and finally
// overwrites it with 80 spaces, after which the next message follows at once.
static void split_output(BuilderRun& run) {
  std::string_view rest = run.out;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Only the text after the last carriage return counts: "\rbar\r", 80 spaces and "Done\n" give
    // the line "Done" and set bar_drawn.
    if (auto last_return = line.rfind('\r'); last_return != std::string_view::npos) {
      line.remove_prefix(last_return + 1);
      const std::string clearing(80, ' ');
      if (line.substr(0, clearing.size()) == clearing) {
        line.remove_prefix(clearing.size());
        run.bar_drawn = true;
      }
    }
    // Output that stops right after the clearing spaces yields a line holding only the marker.
    if (end == std::string_view::npos) {
      // A last line without its line end is kept as it is, to show up in comparisons.
      run.lines.push_back(std::string(line) + "<no line end>");
      break;
    }
    run.lines.emplace_back(line);
    rest.remove_prefix(end + 1);
  }
}

BuilderRun run_builder(const Path& folder, const std::vector<std::string>& args, RunOptions options,
                       const Path& program) {
  // emplace keeps a value that the caller has already set for this variable.
  options.environment.emplace("TESSEL_BACKTRACE", "");
  auto output = run_captured(program.empty() ? sibling_program("hashroll") : program, args, folder, options);
  BuilderRun run{output.status, output.out, output.err, {}, false};
  split_output(run);
  return run;
}

std::string main_failure(const std::string& failure_text) {
  return "thread 'main' panicked at '" + failure_text + "', ";
}
std::string main_failure_start(const std::string& failure_text_start) {
  return "thread 'main' panicked at '" + failure_text_start;
}
const std::string builder_note = "note: Run with `TESSEL_BACKTRACE=1` for a backtrace.\n";

std::string local_date_text(const std::string& tz) {
  CalendarDate date;
#ifdef _WIN32
  (void)tz;
  date = local_date().value();
#else
  const char* saved = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved_value = saved ? saved : "";
  if (!tz.empty()) setenv("TZ", tz.c_str(), 1);
  date = local_date().value();
  if (!tz.empty()) {
    // A TZ that was unset is removed again, since an empty TZ is not the same as none.
    if (saved)
      setenv("TZ", saved_value.c_str(), 1);
    else
      unsetenv("TZ");
    // Makes the C library drop the zone it took from the temporary TZ.
    tzset();
  }
#endif
  // No zero padding: 9 March 2018 gives 2018.3.9.
  return std::to_string(date.year) + "." + std::to_string(date.month) + "." + std::to_string(date.day);
}

std::string digest_of(std::string_view bytes) {
  Blake2b512 hash;
  hash.update(bytes.data(), bytes.size());
  auto digest = hash.finish();
  return digest_text_of(digest);
}

Path install_fake_git(const Path& folder, int status) {
  std::filesystem::create_directories(folder);
#ifdef _WIN32
  Path git = folder / "git.exe";
#else
  Path git = folder / "git";
#endif
  std::filesystem::copy_file(sibling_program("fake_git"), git, std::filesystem::copy_options::overwrite_existing);
  write_file(folder / "git-status.txt", std::to_string(status));
  return git;
}

std::vector<std::vector<std::string>> fake_git_calls(const Path& folder) {
  std::vector<std::vector<std::string>> calls;
  std::ifstream log(folder / "git-calls.txt", std::ios::binary);
  std::vector<std::string> call;
  for (std::string line; std::getline(log, line);) {
    // The marker closes a call, so a call without arguments gives an empty list, and a missing log
    // gives no calls.
    if (line == "--") {
      calls.push_back(call);
      call.clear();
    } else {
      call.push_back(line);
    }
  }
  return calls;
}

std::vector<std::string> fake_git_staged(const Path& folder) {
  std::vector<std::string> contents;
  std::ifstream log(folder / "git-staged.txt", std::ios::binary);
  for (std::string line; std::getline(log, line);) contents.push_back(line);
  return contents;
}

char search_path_separator() {
#ifdef _WIN32
  return ';';
#else
  return ':';
#endif
}

}  // namespace tessel::testing
