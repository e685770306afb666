/*
 * Checks is_msys_pty_name against a table of names. The first three fit the form; the others
 * depart from it, for instance by extra text at the end, no hex digits, no number after "pty" or
 * no leading backslash.
 */
#include "platform/pty_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessel {
namespace {

TEST(PtyName, FormsOfShellPseudoTerminalPipes) {
  struct Case {
    std::wstring name;
    bool pty;
  };
  const std::vector<Case> cases{
      {L"\\msys-1888ae32e00d56aa-pty0-to-master", true},
      {L"\\msys-1888ae32e00d56aa-pty12-from-master", true},
      {L"\\cygwin-e022582115c10879-pty3-from-master", true},
      {L"\\msys-1888ae32e00d56aa-pty0-to-master-nat", false},
      {L"\\msys--pty0-to-master", false},
      {L"\\msys-1888ae32e00d56aa-ptyX-to-master", false},
      {L"\\msys-1888ae32e00d56aa-pipe-0x1", false},
      {L"msys-1888ae32e00d56aa-pty0-to-master", false},
      {L"\\Device\\NamedPipe\\other", false},
      {L"", false},
  };
  // The narrowed copy only labels a failure; it stays readable because the names are ASCII.
  for (const auto& c : cases) EXPECT_EQ(is_msys_pty_name(c.name), c.pty) << std::string(c.name.begin(), c.name.end());
}

}  // namespace
}  // namespace tessel
