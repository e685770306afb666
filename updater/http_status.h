// What a reply's status code means to the updater and how messages show it.
#pragma once

#include <cstdint>
#include <string>

namespace tessel {

// True for the codes 200 to 299.
bool status_is_success(std::uint16_t status);

// The code, a space and its reason phrase ("404 Not Found"), or
// "<unknown status code>" for a code without one ("599 <unknown status code>").
std::string status_text(std::uint16_t status);

}  // namespace tessel
