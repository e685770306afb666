// A scene for the module's Wine tests: a folder holding lua.exe, Lua, the
// module and the stand-in readers that the case wants, the stand-in
// automation server's ProgIDs registered as the case wants, the readers'
// windows shown when asked for, and the stand-ins' log.
#pragma once

#include <string>
#include <vector>

#include "platform/test_support.h"

namespace tessel::speech {

struct Scene {
  bool dolapi = true;
  // A dolapi that lacks one of its three entry points.
  bool dolapi_partial = false;
  bool nvda_client = true;
  bool nvda_cancel = true;
  // What DolAccess_GetSystem and nvdaController_testIfRunning answer: by
  // default neither reader runs.
  long dolphin_system = 0;
  long nvda_test = 1;
  // The registered ProgIDs among "freedomsci.jawsapi", "jfwapi" and
  // "gwspeak.speak".
  std::vector<std::string> prog_ids;
  // The answer to the JAWS probe (see the stand-in server).
  std::string jaws_probe = "empty";
  bool jaws_window = false;
  bool window_eyes_window = false;
  // A copy of the module named audio.dll, for require "audio".
  bool module_as_audio = false;
};

class SceneRun {
 public:
  explicit SceneRun(const Scene& scene);
  ~SceneRun();
  SceneRun(const SceneRun&) = delete;
  SceneRun& operator=(const SceneRun&) = delete;

  // Runs lua.exe on a script that starts with the prelude: mark(word) writes
  // "lua <word>" into the log, and open_module() is the module's entry.
  testing::ProcessOutput run_lua(const std::string& body);
  // Runs the C caller of the exports with its arguments.
  testing::ProcessOutput run_export_caller(const std::vector<std::string>& args);

  std::vector<std::string> log() const;
  // The log lines after "lua <from>" and before "lua <to>".
  std::vector<std::string> log_between(const std::string& from, const std::string& to) const;

 private:
  testing::RunOptions options() const;
  Scene scene_;
  testing::ScratchFolder folder_;
  void* windows_process_ = nullptr;
  void* quit_event_ = nullptr;
};

}  // namespace tessel::speech
