/*
 * Sets up the surroundings that the speech module meets in a process and records what happens
 * there. The SceneRun constructor fills a scratch folder with the interpreter, the module and the
 * reader libraries that the Scene asks for, sets the ProgIDs in the registry and, if wanted,
 * starts a process for the reader windows. The run methods then start a program in that folder,
 * passing the scene's values through the environment, and the log methods read the file it leaves.
 * The ProgIDs are shared beyond this process, so scenes that overlap in time would change each
 * other's.
 */
#include "speech/reader_scene_test.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "speech/standins/automation_classes.h"

namespace tessel::speech {
namespace {

Path bin_folder() { return testing::sibling_program("lua").parent_path(); }
Path standins_folder() { return bin_folder() / "speech-standins"; }

void copy_into(const Path& from, const Path& folder) {
  std::filesystem::copy_file(from, folder / from.filename(), std::filesystem::copy_options::overwrite_existing);
}

// Makes the registered ProgIDs of automation_classes exactly the wanted ones; a wanted name that
// is not in that table is ignored.
void set_prog_ids(const std::vector<std::string>& wanted) {
  for (const auto& entry : automation_classes) {
    const bool registered = std::find(wanted.begin(), wanted.end(), entry.prog_id) != wanted.end();
    // Wanted entries are deleted too, so each starts afresh. The result is not looked at, as the
    // key may not exist.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, entry.prog_id);
    if (!registered) continue;
    HKEY key;
    const std::string name = std::string(entry.prog_id) + "\\CLSID";
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      throw std::runtime_error("cannot register " + name);
    }
    // The null name sets the key's default value, where the class lookup by ProgID expects the
    // class id. The size of a REG_SZ value counts its terminating zero: 38 characters give 39
    // bytes.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.class_id_text),
                   static_cast<DWORD>(std::char_traits<char>::length(entry.class_id_text) + 1));
    RegCloseKey(key);
  }
}

// Runs ahead of each case's script. mark opens the log for appending and closes it again each
// time, so a mark is in the file before the script goes on. loadlib only loads the module and
// returns its entry function, so the stretch from "start" to "loaded" shows what loading alone
// does; the case calls open_module itself.
const char* prelude = R"(local log = os.getenv("PARLANCE_TEST_LOG")
function mark(word)
  local file = assert(io.open(log, "ab"))
  file:write("lua ", word, "\n")
  file:close()
end
mark("start")
open_module = assert(package.loadlib("parlance.dll", "luaopen_audio"))
mark("loaded")
)";

}  // namespace

SceneRun::SceneRun(const Scene& scene) : scene_(scene) {
  const Path& folder = folder_.path();
  for (const char* name : {"lua.exe", "lua5.1.dll", "parlance.dll"}) copy_into(bin_folder() / name, folder);
  copy_into(standins_folder() / "export_caller.exe", folder);
  // Under this name, Lua's require "audio" finds the library and calls its luaopen_audio.
  if (scene.module_as_audio) std::filesystem::copy_file(bin_folder() / "parlance.dll", folder / "audio.dll");
  // The module loads its client libraries by fixed file names, so the variants of a library share
  // one name and are kept in separate folders.
  if (scene.dolapi) {
    copy_into(scene.dolapi_partial ? standins_folder() / "partial" / "dolapi.dll" : standins_folder() / "dolapi.dll",
              folder);
  }
  if (scene.nvda_client) {
    copy_into(scene.nvda_cancel ? standins_folder() / "nvdaControllerClient32.dll"
                                : standins_folder() / "nocancel" / "nvdaControllerClient32.dll",
              folder);
  }
  set_prog_ids(scene.prog_ids);

  if (!scene.jaws_window && !scene.window_eyes_window) return;
  static std::atomic<int> counter{0};
  // The process id keeps test processes apart and the counter the scenes within one: the third
  // scene with windows in process 4120 gets "4120-2".
  const std::string suffix = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
  const std::string ready_name = "parlance-test-ready-" + suffix;
  const std::string quit_name = "parlance-test-quit-" + suffix;
  // Both events exist before the child starts, so it can open them by name. They are manual-reset,
  // so once set they stay set, however late the other side waits.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, ready_name.c_str());
  quit_event_ = CreateEventA(nullptr, TRUE, FALSE, quit_name.c_str());
  std::string command = "\"" + (standins_folder() / "reader_windows.exe").string() + "\" " + ready_name + " " +
                        quit_name + (scene.jaws_window ? " jaws" : "") +
                        (scene.window_eyes_window ? " window-eyes" : "");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(ready);
    throw std::runtime_error("cannot start reader_windows");
  }
  CloseHandle(process.hThread);
  windows_process_ = process.hProcess;
  // Waiting on the process as well ends the wait at once if the child exits early, instead of
  // after the full minute. That wakes with WAIT_OBJECT_0 + 1, which the check below treats as a
  // failure, like a timeout.
  HANDLE waits[]{ready, process.hProcess};
  const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, 60000);
  CloseHandle(ready);
  if (woken != WAIT_OBJECT_0) throw std::runtime_error("reader_windows did not show its windows");
}

SceneRun::~SceneRun() {
  if (quit_event_) {
    // The signal has to come before the wait, which otherwise would run its full 30 seconds.
    // Waiting for the process to end keeps its windows from reaching into the next scene.
    SetEvent(quit_event_);
    if (windows_process_) {
      WaitForSingleObject(windows_process_, 30000);
      CloseHandle(windows_process_);
    }
    CloseHandle(quit_event_);
  }
  // Leave the ProgIDs as the server's registration made them.
  set_prog_ids({"freedomsci.jawsapi", "jfwapi", "gwspeak.speak"});
}

testing::RunOptions SceneRun::options() const {
  testing::RunOptions options;
  options.environment = {
      {"PARLANCE_TEST_LOG", path_to_utf8(folder_ / "log.txt")},
      {"PARLANCE_TEST_DOLPHIN_SYSTEM", std::to_string(scene_.dolphin_system)},
      {"PARLANCE_TEST_NVDA_TEST", std::to_string(scene_.nvda_test)},
      {"PARLANCE_TEST_JAWS_PROBE", scene_.jaws_probe},
  };
  return options;
}

// The log is not cleared between runs, so a second run on the same scene adds to it, and
// log_between still finds the first run's marks.
testing::ProcessOutput SceneRun::run_lua(const std::string& body) {
  testing::write_file(folder_ / "case.lua", std::string(prelude) + body);
  return testing::run_captured(folder_ / "lua.exe", {"case.lua"}, folder_.path(), options());
}

testing::ProcessOutput SceneRun::run_export_caller(const std::vector<std::string>& args) {
  return testing::run_captured(folder_ / "export_caller.exe", args, folder_.path(), options());
}

std::vector<std::string> SceneRun::log() const {
  std::vector<std::string> lines;
  std::error_code error;
  // A run in which nothing was logged leaves no file, which counts as an empty log.
  if (!std::filesystem::exists(folder_ / "log.txt", error)) return lines;
  std::istringstream text(testing::read_file(folder_ / "log.txt"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// Gives the lines strictly between two marks: "lua start", "x", "lua loaded" gives just "x" for
// start and loaded. A missing mark gives one line naming it, so it can't pass for an empty
// stretch.
std::vector<std::string> SceneRun::log_between(const std::string& from, const std::string& to) const {
  const auto lines = log();
  auto begin = std::find(lines.begin(), lines.end(), "lua " + from);
  if (begin == lines.end()) return {"(no mark " + from + ")"};
  // The search begins after the first mark, so from and to may be the same word.
  auto end = std::find(begin + 1, lines.end(), "lua " + to);
  if (end == lines.end()) return {"(no mark " + to + ")"};
  return {begin + 1, end};
}

}  // namespace tessel::speech
