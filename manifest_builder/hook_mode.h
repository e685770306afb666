// Whether the builder runs as git's pre-commit hook.
#pragma once

namespace tessel {

// On when the running executable's file name (extension included) or any
// argument, the first included, is exactly "pre-commit".
bool is_hook_run(int argc, char** argv);

}  // namespace tessel
