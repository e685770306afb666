// Whether a relative name from the manifest stays inside the working folder.
// The manifest is outside input: its reader takes any key, "../x" included.
#pragma once

#include <string>
#include <string_view>

#include "platform/path.h"

namespace tessel {

// False for a name that is empty, begins with "/" or "\", begins with a drive
// letter and a colon, or has a ".." component ("/" and "\" separating
// components under either rules). Under Windows rules also false for a name
// with a component that holds ":" (an alternate data stream or a drive), that
// is a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without
// an extension, in any letter case), or that is made of dots and spaces with
// two dots or more, which Windows trims to "..".
bool stays_inside(std::string_view relative_name, PathRules rules);

// The line printed when such a name is skipped.
std::string outside_folder_line(std::string_view relative_name);

}  // namespace tessel
