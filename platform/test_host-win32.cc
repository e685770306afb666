/*
 * Starts host programs from a Windows build that runs under Wine, and maps paths between the two
 * naming schemes. Paths going in get a drive prefix and backslashes; for the way back Wine itself
 * is asked. A background program is started from one command line, and its process handle is kept
 * until the destructor has waited on it. The test root goes into a per-user store that outlives
 * the process.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/test_host.h"
#include "platform/win32_text.h"

namespace tessel::testing {

Path host_path(std::string_view host_absolute_path) {
  // For example, "/bin/sh" becomes "Z:\bin\sh".
  std::string text = "Z:" + std::string(host_absolute_path);
  for (char& c : text)
    if (c == '/') c = '\\';
  return path_from_utf8(text);
}

std::string host_path_of(const Path& path) {
  // Wine's own export: the Unix name of a Windows path, on the process heap.
  using Lookup = char*(CDECL*)(const wchar_t*);
  // Looked up at run time because real Windows has no such export; there the result is null and
  // the call throws.
  auto lookup = reinterpret_cast<Lookup>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!lookup) throw std::runtime_error("not running under Wine");
  char* name = lookup(std::filesystem::absolute(path).c_str());
  if (!name) throw std::runtime_error("no host name for " + path_to_utf8(path));
  std::string text = name;
  HeapFree(GetProcessHeap(), 0, name);
  return text;
}

struct BackgroundProcess::State {
  HANDLE process = nullptr;
};

namespace {

std::wstring quoted(const std::wstring& arg) {
  // An empty argument has to be written as a pair of quotes, or it would vanish from the command
  // line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (wchar_t c : arg) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

}  // namespace

BackgroundProcess::BackgroundProcess(std::string_view host_program, const std::vector<std::string>& args)
    : state_(std::make_unique<State>()) {
  std::wstring line = quoted(host_path(host_program).native());
  for (const auto& arg : args) line += L" " + quoted(widen(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // With no separate program name, the first token of line names the program. The call may write
  // to the line, so it needs a mutable buffer.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    throw std::runtime_error("cannot start " + std::string(host_program));
  // Closing the handle does not stop the thread.
  CloseHandle(info.hThread);
  state_->process = info.hProcess;
}

BackgroundProcess::~BackgroundProcess() {
  if (WaitForSingleObject(state_->process, 5000) != WAIT_OBJECT_0) TerminateProcess(state_->process, 1);
  CloseHandle(state_->process);
}

void trust_root_certificate(const Path& der_file) {
  std::ifstream in(der_file, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
  if (!store) throw std::runtime_error("cannot open the ROOT store");
  // Tests run side by side trust the same root: replacing it would take it
  // out of the store for a moment, under another test's running check.
  BOOL added =
      CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(bytes.data()),
                                       static_cast<DWORD>(bytes.size()), CERT_STORE_ADD_USE_EXISTING, nullptr);
  // Closed before the check, so that the store is released on failure too.
  CertCloseStore(store, 0);
  if (!added) throw std::runtime_error("cannot add the test root");
}

}  // namespace tessel::testing
