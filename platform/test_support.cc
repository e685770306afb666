/*
 * Creates and removes scratch folders, reads and writes whole files, and finds programs built next
 * to the test. A scratch folder claims its random name by creating it, so tests running side by
 * side do not share one. Its destructor ignores file system errors, so a failed cleanup leaves
 * files behind without failing the test.
 */
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/files.h"
#include "platform/test_support.h"

namespace tessel::testing {

ScratchFolder::ScratchFolder() {
  std::random_device random;
  std::uniform_int_distribution<unsigned long long> digits;
  Path base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("tessel-test-" + std::to_string(digits(random)));
    std::error_code error;
    // An existing folder gives false without an error, so the loop draws another number; a real
    // error throws.
    if (std::filesystem::create_directory(path_, error)) break;
    if (error) throw std::system_error(error, "cannot create a scratch folder");
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Make everything writable again first, so removal can reach it.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Changing permissions follows symbolic links, so a link could otherwise alter a file outside
    // the scratch folder.
    if (!it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

Path ScratchFolder::operator/(std::string_view relative) const { return join_path(path_, relative); }

void write_file(const Path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!stream) throw std::runtime_error("cannot write " + path_to_utf8(path));
}

std::string read_file(const Path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw std::runtime_error("cannot read " + path_to_utf8(path));
  std::ostringstream bytes;
  // For an empty file this sets failbit on bytes, but str() still returns the empty string.
  bytes << stream.rdbuf();
  return bytes.str();
}

Path sibling_program(std::string_view name) {
  auto self = executable_path();
  if (!self) throw std::runtime_error("cannot find the test's own path");
  std::string file(name);
#ifdef _WIN32
  file += ".exe";
#endif
  return self->parent_path() / path_from_utf8(file);
}

}  // namespace tessel::testing
