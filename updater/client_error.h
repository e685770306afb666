// What a failed request, a failed body read or a rejected manifest gives.
#pragma once

#include <optional>
#include <string>

#include "report/io_error.h"
#include "tree/manifest_error.h"

namespace tessel {

class ClientError {
 public:
  static ClientError io(IoError error);
  static ClientError json(ManifestReadError error);
  static ClientError too_many_redirects();
  static ClientError redirect_loop();

  // The display form: the underlying error's, or "Too many redirects" and
  // "Infinite redirect loop" for the two redirect failures. This is the
  // short description that messages insert.
  std::string display() const;
  // Error { kind: Io(...), url: None }, with the underlying error's own
  // diagnostic form inside the kind where there is one.
  std::string diagnostic() const;

  // The underlying I/O error, for an error of kind Io.
  const std::optional<IoError>& io_error() const { return io_; }

  // The I/O error through which a failed body read reaches the reading code:
  // of kind Other, its own value being this error.
  IoError as_read_error() const;

 private:
  enum class Kind { io, json, too_many_redirects, redirect_loop };
  explicit ClientError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<IoError> io_;
  std::optional<ManifestReadError> json_;
};

inline std::string diagnostic_form(const ClientError& error) { return error.diagnostic(); }

}  // namespace tessel
