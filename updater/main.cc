// tessel-updater: brings a MUSHclient folder's package files up to date.
#include "report/failure.h"
#include "report/output.h"
#include "updater/own_executable.h"
#include "updater/working_folder.h"

namespace tessel {

static int run_update() {
  Path working_folder = get_working_folder();
  if (!is_mush_folder(working_folder)) {
    print_line("You must run the tessel updater from your mush folder.");
    return 0;
  }
  OwnExecutable updater = find_own_executable();
  (void)updater;
  return 0;
}

}  // namespace tessel

int main() { return tessel::run_program(tessel::Program::updater, tessel::run_update); }
