// The relative name of an entry below a root folder.
#pragma once

#include <optional>

#include "platform/path.h"
#include "tree/tree_types.h"

namespace tessel {

// path with root's components removed from its front and the rest joined by
// "/"; the root itself gives "". Nothing when a remaining component is not
// valid text, or when path does not start with root's components.
std::optional<RelativeName> name_relative_to(const Path& root, const Path& path);

}  // namespace tessel
