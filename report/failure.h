// Unexpected failures: the report on standard error and exit status 101.
//
// A failure is raised on the thread where it arises; that thread writes the
// report at once and then unwinds by throwing FailureRaised. The program's
// entry (run_program) turns it into exit status 101. A hashing worker catches
// it and hands it to the main thread, which ends the program without a
// second report.
#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "platform/expected.h"
#include "platform/io_error.h"

namespace tessel {

// Thrown after a failure report has been written. Only run_program and the
// hashing workers catch it.
struct FailureRaised {};

// The programs, which word the report's note line each in their own way.
enum class Program { updater, manifest_builder };

// The backtrace setting's environment variable.
inline constexpr std::string_view backtrace_setting_name = "TESSEL_BACKTRACE";

// Runs a program's body on the main thread ("main") and gives its exit
// status: the body's own, or 101 after an unexpected failure.
int run_program(Program program, const std::function<int()>& body);

// While it lives, runs its action on the constructing thread just before a
// failure report is written there, innermost guard first, each at most once:
// a display drawn on standard error takes itself off the screen, so that the
// report below it stays whole. The action must not raise a failure.
class BeforeFailureReport {
 public:
  explicit BeforeFailureReport(std::function<void()> action);
  ~BeforeFailureReport();
  BeforeFailureReport(const BeforeFailureReport&) = delete;
  BeforeFailureReport& operator=(const BeforeFailureReport&) = delete;

 private:
  friend void run_before_failure_report();
  std::function<void()> action_;
  BeforeFailureReport* outer_;
};

// The calling thread's name in reports; threads without one are "<unnamed>".
void set_thread_name(std::string name);
std::string thread_name();

// A failure worded by the program, reported at the caller's location.
[[noreturn]] void fail(std::string_view failure_text, std::source_location location = std::source_location::current());

// Ends the program after a failure that another thread has reported.
[[noreturn]] void end_after_reported_failure();

// The shared check routines: their reports carry their own locations.
[[noreturn]] void result_check_failed(std::string_view fixed_text, const std::string& diagnostic);
[[noreturn]] void value_check_failed();

// A result check with a fixed text: the value, or a failure with the text,
// ": " and the error's diagnostic form.
template <class T, class E>
T check(Expected<T, E> result, std::string_view fixed_text) {
  if (!result) result_check_failed(fixed_text, diagnostic_form(result.error()));
  if constexpr (!std::is_void_v<T>) return std::move(result).value();
}

// A result check without a text of the program's own.
template <class T, class E>
T check(Expected<T, E> result) {
  if (!result) result_check_failed({}, diagnostic_form(result.error()));
  if constexpr (!std::is_void_v<T>) return std::move(result).value();
}

// A value check without a text of the program's own.
template <class T>
T check_present(std::optional<T> value) {
  if (!value) value_check_failed();
  return std::move(*value);
}

// The first line of a report, for tests and for the report itself.
std::string report_first_line(std::string_view thread, std::string_view failure_text,
                              const std::source_location& location);
// The note line in the running program's wording.
std::string note_line(Program program);

}  // namespace tessel
