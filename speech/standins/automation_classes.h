// The classes of the stand-in automation server, shared with the tests that
// add and remove their ProgIDs case by case.
#pragma once

#include <windows.h>

namespace tessel::speech {

struct AutomationClass {
  const char* prog_id;
  CLSID class_id;
  const char* class_id_text;
};

inline constexpr AutomationClass automation_classes[]{
    {"freedomsci.jawsapi",
     {0x6a1f9e20, 0x3c4b, 0x4d5e, {0x9f, 0x10, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x01}},
     "{6A1F9E20-3C4B-4D5E-9F10-2B3C4D5E6F01}"},
    {"jfwapi",
     {0x6a1f9e20, 0x3c4b, 0x4d5e, {0x9f, 0x10, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x02}},
     "{6A1F9E20-3C4B-4D5E-9F10-2B3C4D5E6F02}"},
    {"gwspeak.speak",
     {0x6a1f9e20, 0x3c4b, 0x4d5e, {0x9f, 0x10, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x03}},
     "{6A1F9E20-3C4B-4D5E-9F10-2B3C4D5E6F03}"},
};

}  // namespace tessel::speech
