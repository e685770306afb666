#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdlib>
#include <string_view>

#include "platform/process.h"
#include "platform/utf8.h"
#include "platform/win32_text.h"

namespace tessel {

// The UTF-8 of an argument, with an unpaired surrogate kept in its own
// three-byte form: that is not valid UTF-8, so the caller can tell an
// argument that is not text (narrow would make it U+FFFD, which is).
static std::string argument_bytes(std::wstring_view utf16) {
  std::string bytes;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    append_utf8(bytes, c);
  }
  return bytes;
}

std::vector<std::string> program_arguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(argument_bytes(wide[i]));
  LocalFree(wide);
  return arguments;
}

static bool is_plain_file(const Path& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<Path> find_on_search_path(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos) return std::nullopt;
  DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring search(size, L'\0');
  search.resize(GetEnvironmentVariableW(L"PATH", search.data(), size));
  std::wstring wide_name = widen(name);
  std::vector<std::wstring> candidates{wide_name};
  if (Path(wide_name).extension().empty()) candidates.insert(candidates.begin(), wide_name + L".exe");
  std::wstring_view rest = search;
  while (true) {
    auto semicolon = rest.find(L';');
    std::wstring folder(rest.substr(0, semicolon));
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
      folder = folder.substr(1, folder.size() - 2);
    // Only absolute entries: a relative one would mean the current folder.
    if (Path(folder).is_absolute()) {
      for (const auto& candidate : candidates) {
        Path path = Path(folder) / candidate;
        if (is_plain_file(path)) return path;
      }
    }
    if (semicolon == std::wstring_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return std::nullopt;
}

// Quotes one argument so that the child's CommandLineToArgvW gives it back.
static void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

OsResult<int> run_process(const Path& program, const std::vector<std::string>& args) {
  std::wstring line;
  append_quoted(line, program.native());
  for (const auto& arg : args) {
    line += L' ';
    append_quoted(line, widen(arg));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process{};
  // The program is named by its full path, so the system's own search (which
  // would look in the current folder first) never takes part.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    return Unexpected{last_os_error()};
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  BOOL ok = GetExitCodeProcess(process.hProcess, &status);
  OsError error = last_os_error();
  CloseHandle(process.hProcess);
  if (!ok) return Unexpected{error};
  return static_cast<int>(status);
}

}  // namespace tessel
