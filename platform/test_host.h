// Test helpers that reach the build machine itself: programs of the host
// started in the background (under Wine, Linux programs through drive Z:),
// host paths, and trust in a throwaway root certificate.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace tessel::testing {

// The path by which this program reaches a path of the host's own file
// system (on Windows under Wine: drive Z:).
Path host_path(std::string_view host_absolute_path);
// The other way round: how the host names a path of this program.
std::string host_path_of(const Path& path);

// A host program running in the background with standard input empty and
// its output discarded. Going, it waits up to five seconds for the program to
// end by itself, then ends it.
class BackgroundProcess {
 public:
  BackgroundProcess(std::string_view host_program, const std::vector<std::string>& args);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Windows: adds a DER certificate to the current user's trusted roots (the
// test's own Wine prefix). POSIX: nothing; tests hand the root over instead.
void trust_root_certificate(const Path& der_file);

}  // namespace tessel::testing
