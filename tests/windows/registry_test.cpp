// The manual's path from the registry: what each kind of value under
// HKEY_LOCAL_MACHINE reads as. Runs under Wine, which lets a test write there.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "util/manual_location.h"

namespace {

using qvx::util::kMaxRegistryPath;
using qvx::util::kRegistryKey;
using qvx::util::ReadMachineRegistryString;
using qvx::util::ReadSystemSetting;

// The cases write under a separate key, so they never touch the product key that is checked at the
// end.
const std::wstring kTestKey = L"Software\\Tolvane Audio\\QVX-1 Registry Test";

// Copies the text's UTF-16 bytes into a buffer of exactly byteCount bytes, either cutting the text
// short or padding it with zeros. For example, 13 characters with byteCount 27 give 26 bytes of
// text plus one zero byte, which is the odd count that case needs.
std::vector<BYTE> Bytes(const std::wstring& text, std::size_t byteCount) {
  std::vector<BYTE> bytes(byteCount, 0);
  std::memcpy(bytes.data(), text.data(), std::min(byteCount, text.size() * sizeof(wchar_t)));
  return bytes;
}

// Terminated as the registry tools write strings.
std::vector<BYTE> Terminated(const std::wstring& text) { return Bytes(text, (text.size() + 1) * sizeof(wchar_t)); }

// One "Manual" value to write: its registry type, the raw bytes and what the reader should return.
// An empty expected string means the reader reports success but yields nothing.
struct Case {
  const char* name;
  DWORD type;
  std::vector<BYTE> data;
  std::string expected;  // UTF-8
};

// Empty data is written as a null pointer of size zero, which gives a value with no bytes at all.
bool Write(HKEY key, const Case& c) {
  return RegSetValueExW(key, L"Manual", 0, c.type, c.data.empty() ? nullptr : c.data.data(),
                        static_cast<DWORD>(c.data.size())) == ERROR_SUCCESS;
}

}  // namespace

int main() {
  SetEnvironmentVariableW(L"QVX_TEST_DOCS", L"C:\\Docs");
  const std::wstring longPath = L"C:\\" + std::wstring(300, L'a') + L".pdf";  // past a 256-byte buffer
  // longest is exactly kMaxRegistryPath characters ("C:\" plus the rest) and is written without a
  // terminator. tooLong is one character past that limit.
  const std::wstring longest = L"C:\\" + std::wstring(kMaxRegistryPath - 3, L'b');
  const std::wstring tooLong = longest + L"c";
  const DWORD number = 42;
  // The DWORD's four bytes as they lie in memory, stored as REG_DWORD data.
  const std::vector<BYTE> dword(reinterpret_cast<const BYTE*>(&number), reinterpret_cast<const BYTE*>(&number) + 4);

  const std::vector<Case> cases = {
      {"plain", REG_SZ, Terminated(L"C:\\Docs\\QVX-1 Manual.pdf"), "C:\\Docs\\QVX-1 Manual.pdf"},
      {"not ASCII", REG_SZ, Terminated(L"C:\\Handb\u00fccher\\\u00c5 \u624b\u518c.pdf"),
       "C:\\Handb\xc3\xbc"
       "cher\\\xc3\x85 \xe6\x89\x8b\xe5\x86\x8c.pdf"},
      {"no terminator", REG_SZ, Bytes(L"C:\\Docs\\m.pdf", 13 * sizeof(wchar_t)), "C:\\Docs\\m.pdf"},
      {"odd byte count", REG_SZ, Bytes(L"C:\\Docs\\m.pdf", 13 * sizeof(wchar_t) + 1), "C:\\Docs\\m.pdf"},
      {"ends at the first terminator", REG_SZ, Terminated(std::wstring(L"C:\\a.pdf\0C:\\b.pdf", 17)), "C:\\a.pdf"},
      {"empty data", REG_SZ, {}, ""},
      {"expandable", REG_EXPAND_SZ, Terminated(L"%QVX_TEST_DOCS%\\m.pdf"), "C:\\Docs\\m.pdf"},
      {"a number", REG_DWORD, dword, ""},
      {"bytes that look like text", REG_BINARY, Terminated(L"C:\\Docs\\m.pdf"), ""},
      {"a list of strings", REG_MULTI_SZ, Terminated(std::wstring(L"C:\\a.pdf\0", 9)), ""},
      {"longer than 255 characters", REG_SZ, Terminated(longPath), std::string(longPath.begin(), longPath.end())},
      {"as long as a path can be", REG_SZ, Bytes(longest, longest.size() * sizeof(wchar_t)),
       std::string(longest.begin(), longest.end())},
      {"too long to be a path", REG_SZ, Terminated(tooLong), ""},
  };

  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTestKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    std::printf("cannot create the test key\n");
    return 1;
  }
  // The reader takes a narrow key path; the key is ASCII, so copying each wchar_t into a char
  // keeps it intact.
  const std::string testKey(kTestKey.begin(), kTestKey.end());
  for (const Case& c : cases) {
    if (!Write(key, c)) {
      CHECK(false, std::string("cannot write the value: ") + c.name);
      continue;
    }
    // Seeding with "stale" shows that the reader overwrites the output in every case, including
    // the cases expected to come back empty.
    std::string value = "stale";
    // The key exists, so every case must report success; only the value differs from case to case.
    CHECK(ReadMachineRegistryString(testKey, "Manual", value), c.name);
    CHECK_EQ(value.size(), c.expected.size(), c.name);
    CHECK(value == c.expected, c.name);
  }

  // No value of that name: the key was opened, the path is empty.
  RegDeleteValueW(key, L"Manual");
  std::string value = "stale";
  CHECK(ReadMachineRegistryString(testKey, "Manual", value), "no value");
  CHECK_EQ(value, std::string(), "no value");
  RegCloseKey(key);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTestKey.c_str());
  value = "stale";
  // With the key deleted, the reader returns false but still clears the output.
  CHECK(!ReadMachineRegistryString(testKey, "Manual", value), "no key");
  CHECK_EQ(value, std::string(), "no key");

  // The plug-in's own key, as an installer writes it.
  HKEY product = nullptr;
  const std::wstring productKey = L"Software\\Tolvane Audio\\QVX-1";
  // The key the library reads must be the one this test writes, or the installer steps would check
  // a different key.
  CHECK_EQ(std::string(kRegistryKey), std::string(productKey.begin(), productKey.end()), "");
  // Any product key already in the prefix is deleted first, so that ReadSystemSetting cannot
  // succeed before the install step.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, productKey.c_str());
  value = "stale";
  CHECK(!ReadSystemSetting("Manual", value), "before the installer");
  CHECK_EQ(value, std::string(), "before the installer");
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, productKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &product,
                      nullptr) == ERROR_SUCCESS) {
    // The expected field is unused here; the value is compared directly after the read.
    CHECK(Write(product, {"installed", REG_SZ, Terminated(L"C:\\Program Files\\QVX-1\\Manual.pdf"), ""}), "");
    CHECK(ReadSystemSetting("Manual", value), "installed");
    CHECK_EQ(value, std::string("C:\\Program Files\\QVX-1\\Manual.pdf"), "installed");
    RegCloseKey(product);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, productKey.c_str());
  } else {
    CHECK(false, "cannot create the product key");
  }
  // Returns 0 only if no CHECK above failed.
  return qvxwintest::Finish("registry_test");
}
