#include "report/failure.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/backtrace.h"
#include "platform/console.h"

namespace tessel {

void run_before_failure_report();

namespace {

// Trivially destructible on purpose: a thread_local with a destructor crashes
// at thread exit in mingw's runtime under Wine. Names longer than the buffer
// are cut.
thread_local char current_thread_name[64] = {};
thread_local bool thread_has_name = false;
std::atomic<Program> running_program{Program::updater};
std::atomic<bool> note_shown{false};
// The innermost BeforeFailureReport of this thread; a plain pointer, so
// trivially destructible like the name above.
thread_local BeforeFailureReport* innermost_guard = nullptr;

enum class BacktraceSetting { off, short_form, full };

BacktraceSetting backtrace_setting() {
  // Read once per run, at the first report.
  static const BacktraceSetting setting = [] {
    const char* value = std::getenv(std::string(backtrace_setting_name).c_str());
    if (value == nullptr || std::string_view(value) == "0") return BacktraceSetting::off;
    if (std::string_view(value) == "full") return BacktraceSetting::full;
    return BacktraceSetting::short_form;
  }();
  return setting;
}

// Writes the report; a failure to write it is ignored, as there is nowhere
// left to tell of it.
[[noreturn]] void raise(std::string_view failure_text, const std::source_location& location) {
  run_before_failure_report();
  std::string report = report_first_line(thread_name(), failure_text, location);
  BacktraceSetting setting = backtrace_setting();
  if (setting == BacktraceSetting::off) {
    if (!note_shown.exchange(true)) report += note_line(running_program.load());
  } else {
    report += "stack backtrace:\n";
    report += capture_backtrace(setting == BacktraceSetting::full);
  }
  (void)write_stream(StdStream::err, report);
  throw FailureRaised{};
}

}  // namespace

// Each guard leaves the chain before its action runs, so an action runs once
// even when a second failure follows, and a guard that has run unlinks
// nothing when it goes.
void run_before_failure_report() {
  while (BeforeFailureReport* guard = innermost_guard) {
    innermost_guard = guard->outer_;
    guard->outer_ = nullptr;
    std::function<void()> action = std::move(guard->action_);
    guard->action_ = nullptr;
    if (action) action();
  }
}

BeforeFailureReport::BeforeFailureReport(std::function<void()> action)
    : action_(std::move(action)), outer_(innermost_guard) {
  innermost_guard = this;
}

BeforeFailureReport::~BeforeFailureReport() {
  if (innermost_guard == this) innermost_guard = outer_;
}

void set_thread_name(std::string name) {
  std::size_t length = std::min(name.size(), sizeof current_thread_name - 1);
  name.copy(current_thread_name, length);
  current_thread_name[length] = '\0';
  thread_has_name = true;
}
std::string thread_name() { return thread_has_name ? std::string(current_thread_name) : "<unnamed>"; }

std::string report_first_line(std::string_view thread, std::string_view failure_text,
                              const std::source_location& location) {
  return "thread '" + std::string(thread) + "' panicked at '" + std::string(failure_text) + "', " +
         location.file_name() + ":" + std::to_string(location.line()) + ":" + std::to_string(location.column()) +
         "\n";
}

std::string note_line(Program program) {
  std::string line = "note: Run with `" + std::string(backtrace_setting_name) + "=1`";
  line += program == Program::updater ? " environment variable to display a backtrace." : " for a backtrace.";
  return line + "\n";
}

int run_program(Program program, const std::function<int()>& body) {
  running_program = program;
  set_thread_name("main");
  try {
    return body();
  } catch (const FailureRaised&) {
    return 101;
  }
}

void fail(std::string_view failure_text, std::source_location location) { raise(failure_text, location); }

void end_after_reported_failure() { throw FailureRaised{}; }

void result_check_failed(std::string_view fixed_text, const std::string& diagnostic) {
  std::string text = fixed_text.empty() ? std::string("a result that had to succeed was an error") : std::string(fixed_text);
  raise(text + ": " + diagnostic, std::source_location::current());
}

void value_check_failed() {
  raise("a value that had to be present was absent", std::source_location::current());
}

}  // namespace tessel
