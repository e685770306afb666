// Where the package's files lie on the repository web server.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

// "https://" and the repository's host (with a port where the build names
// one).
std::string repository_origin();

std::string manifest_url();

// The URL of a package file: the file prefix and the relative name, each
// byte that may not stand in a URL path percent-encoded ("/", "%", "." and
// "\" are kept, so the request resolves "." and ".." and reads "\" as "/").
std::string file_url(std::string_view relative_name);

}  // namespace tessel
