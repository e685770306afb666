#include <windows.h>

#include <mutex>
#include <stdexcept>

#include "platform/test_support.h"
#include "platform/win32_text.h"

namespace tessel::testing {

bool can_run_unprivileged() { return false; }

static std::wstring quoted(const std::wstring& argument) {
  std::wstring line = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  return line + L"\"";
}

// Whether bytes at starts the three-byte form of a surrogate code point
// (ED A0..BF 80..BF), which is not valid UTF-8.
static bool surrogate_form_at(const std::string& bytes, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  return at + 2 < bytes.size() && byte(at) == 0xED && byte(at + 1) >= 0xA0 && byte(at + 1) <= 0xBF &&
         (byte(at + 2) & 0xC0) == 0x80;
}

// An argument's UTF-16. The three-byte form of a surrogate becomes that lone
// surrogate, so that a test can give a program an argument that is not text.
static std::wstring argument_utf16(const std::string& argument) {
  std::wstring wide;
  std::size_t at = 0;
  while (at < argument.size()) {
    if (surrogate_form_at(argument, at)) {
      wide += static_cast<wchar_t>(0xD000 | ((argument[at + 1] & 0x3F) << 6) | (argument[at + 2] & 0x3F));
      at += 3;
      continue;
    }
    std::size_t end = at + 1;
    while (end < argument.size() && !surrogate_form_at(argument, end)) ++end;
    wide += widen(std::string_view(argument).substr(at, end - at));
    at = end;
  }
  return wide;
}

static HANDLE inheritable(const Path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a capture file");
  return handle;
}

ProcessOutput run_captured(const Path& program, const std::vector<std::string>& args, const Path& folder,
                           const RunOptions& options) {
  ScratchFolder capture;
  Path out_path = capture / "out";
  Path err_path = capture / "err";
  write_file(capture / "in", "");
  std::wstring line = quoted(program.native());
  for (const auto& arg : args) line += L" " + quoted(argument_utf16(arg));

  // The child's environment: ours with the requested changes.
  std::map<std::wstring, std::wstring> variables;
  wchar_t* block = GetEnvironmentStringsW();
  for (wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    std::wstring text = entry;
    auto equals = text.find(L'=', 1);
    if (equals == std::wstring::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : options.environment) {
    if (value.empty())
      variables.erase(widen(name));
    else
      variables[widen(name)] = widen(value);
  }
  std::wstring environment;
  for (const auto& [name, value] : variables) environment += name + L"=" + value + L'\0';
  environment += L'\0';

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  BOOL started = FALSE;
  {
    // A child inherits every inheritable handle open at its start: children
    // started side by side must not get each other's output files.
    static std::mutex starting;
    std::lock_guard lock(starting);
    startup.hStdInput = inheritable(capture / "in", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
    started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                             environment.data(), folder.c_str(), &startup, &process);
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
  }
  if (!started) throw std::runtime_error("cannot start " + narrow(program.native()));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  ProcessOutput result;
  result.status = static_cast<int>(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

struct ExclusiveHold::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

ExclusiveHold::ExclusiveHold(const Path& path) : state_(std::make_unique<State>()) {
  // Backup semantics let a folder be held too: it then cannot be listed.
  state_->handle =
      CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}
ExclusiveHold::~ExclusiveHold() {
  if (state_->handle != INVALID_HANDLE_VALUE) CloseHandle(state_->handle);
}
bool ExclusiveHold::exclusive() const { return state_->handle != INVALID_HANDLE_VALUE; }

// Windows has no file system a test can mount; the tests that need one skip.
SmallDisk::SmallDisk(const Path& folder, unsigned long long) : folder_(folder) {
  why_not_ = "no small file system can be mounted on Windows";
}
SmallDisk::~SmallDisk() = default;
void SmallDisk::fill(const Path&, unsigned long long) {}

UnlistableFolder::UnlistableFolder(const Path& folder)
    : folder_(folder), hold_(std::make_unique<ExclusiveHold>(folder)) {
  unlistable_ = hold_->exclusive();
}
UnlistableFolder::~UnlistableFolder() = default;

}  // namespace tessel::testing

namespace tessel::testing {

void set_environment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(widen(name).c_str(), value.empty() ? nullptr : widen(value).c_str());
  // The C runtime keeps a copy of its own, which getenv reads.
  _wputenv_s(widen(name).c_str(), widen(value).c_str());
}

}  // namespace tessel::testing
