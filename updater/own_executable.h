// Step 2 of a run: where the running updater lives.
#pragma once

#include <string>

#include "platform/path.h"

namespace tessel {

struct OwnExecutable {
  Path path;              // full path of the running executable
  std::string file_name;  // its last component, extension included (UTF-8)
};

OwnExecutable find_own_executable();

}  // namespace tessel
