// UTF-8 and UTF-16 conversion for the Windows side of the platform layer.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace tessel
