/*
 * Builds errors of four kinds and renders each as a short message or a nested diagnostic text. The
 * constructor is private, so a new error comes from one of the named functions; io and json also
 * fill the optional of their kind, which display and diagnostic rely on when they dereference it.
 */
#include "updater/client_error.h"

namespace tessel {

ClientError ClientError::io(IoError error) {
  ClientError result(Kind::io);
  result.io_ = std::move(error);
  return result;
}

ClientError ClientError::json(ManifestReadError error) {
  ClientError result(Kind::json);
  result.json_ = std::move(error);
  return result;
}

// The redirect kinds carry no underlying error, so io_error() is empty for them.
ClientError ClientError::too_many_redirects() { return ClientError(Kind::too_many_redirects); }
ClientError ClientError::redirect_loop() { return ClientError(Kind::redirect_loop); }

std::string ClientError::display() const {
  switch (kind_) {
    case Kind::io:
      return io_->display();
    case Kind::json:
      return json_->message + " at line " + std::to_string(json_->line) + " column " + std::to_string(json_->column);
    case Kind::too_many_redirects:
      return "Too many redirects";
    case Kind::redirect_loop:
      return "Infinite redirect loop";
  }
  return {};
}

std::string ClientError::diagnostic() const {
  std::string kind;
  switch (kind_) {
    case Kind::io:
      kind = "Io(" + io_->diagnostic() + ")";
      break;
    case Kind::json:
      kind = "Json(" + json_->diagnostic() + ")";
      break;
    case Kind::too_many_redirects:
      kind = "TooManyRedirects";
      break;
    case Kind::redirect_loop:
      kind = "RedirectLoop";
      break;
  }
  return "Error { kind: " + kind + ", url: None }";
}

// The kind is other even when this error wraps an I/O error of another kind; that one shows only
// inside the texts.
IoError ClientError::as_read_error() const { return IoError::wrapping(ErrorKind::other, diagnostic(), display()); }

}  // namespace tessel
