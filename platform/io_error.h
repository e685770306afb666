// The I/O error value: an error of the system, of a kind alone, or with its
// own text (or its own nested error), and the three texts every message and
// failure text inserts: short description, display form, diagnostic form.
// It sits in the platform layer so that file operations shared by both
// programs can hand their failures up in it.
#pragma once

#include <string>
#include <string_view>

#include "platform/os_error.h"

namespace tessel {

class IoError {
 public:
  static IoError from_os(OsError error);
  static IoError last_os();
  static IoError of_kind(ErrorKind kind);
  static IoError with_text(ErrorKind kind, std::string text);
  // An error whose own value is another error, given by that error's
  // diagnostic form and its display form.
  static IoError wrapping(ErrorKind kind, std::string inner_diagnostic, std::string inner_display);

  ErrorKind kind() const { return kind_; }
  // The system's code, for an error of the system; 0 otherwise.
  int os_code() const { return shape_ == Shape::os ? code_ : 0; }
  bool is_os() const { return shape_ == Shape::os; }

  std::string short_description() const;
  std::string display() const;
  std::string diagnostic() const;

  bool operator==(const IoError&) const = default;

 private:
  enum class Shape { os, kind, custom, custom_error };
  IoError(Shape shape, int code, ErrorKind kind, std::string text, std::string display)
      : shape_(shape), code_(code), kind_(kind), text_(std::move(text)), inner_display_(std::move(display)) {}

  Shape shape_;
  int code_;
  ErrorKind kind_;
  std::string text_;           // own text, or the nested error's diagnostic form
  std::string inner_display_;  // the nested error's display form
};

// The kind's name as the diagnostic form writes it ("NotFound").
std::string_view kind_name(ErrorKind kind);
// The kind's short text ("entity not found").
std::string_view kind_description(ErrorKind kind);

// text in double quotation marks, with quotation marks and backslashes
// preceded by a backslash and control characters written as escapes.
std::string quoted_for_diagnostic(std::string_view text);

// Diagnostic forms, so that result checks can insert any error they meet.
inline std::string diagnostic_form(const IoError& error) { return error.diagnostic(); }
inline std::string diagnostic_form(const OsError& error) { return IoError::from_os(error).diagnostic(); }

}  // namespace tessel
