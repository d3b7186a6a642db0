// The Windows deliverable in the bundle layout: the folder
// OrvaneLumetrim_x64.vst3 with the DLL of the same name in
// Contents\x86_64-win, and the DLL the host loaded is that one.
#include "WinDll.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Wide(const std::string& s)
{
  return std::wstring(s.begin(), s.end()); // the build tree's paths are ASCII
}

TEST(WindowsBundle, TheHostLoadsTheDllFromInsideTheBundleFolder)
{
  const olhost::Module& m = bundletest::TheModule();

  const DWORD bundle = GetFileAttributesW(Wide(windll::BundlePath()).c_str());
  ASSERT_NE(bundle, INVALID_FILE_ATTRIBUTES) << windll::BundlePath();
  EXPECT_TRUE(bundle & FILE_ATTRIBUTE_DIRECTORY) << windll::BundlePath() << " is no folder";

  const std::string inside = windll::BundlePath() + "\\Contents\\x86_64-win\\OrvaneLumetrim_x64.vst3";
  EXPECT_EQ(_wcsicmp(Wide(m.LibraryPath()).c_str(), Wide(inside).c_str()), 0) << m.LibraryPath();

  // The module in this process is the file inside the bundle, under the
  // DLL's own name.
  HMODULE dll = GetModuleHandleW(L"OrvaneLumetrim_x64.vst3");
  ASSERT_NE(dll, nullptr);
  wchar_t loaded[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(dll, loaded, MAX_PATH), 0u);
  EXPECT_EQ(_wcsicmp(loaded, Wide(inside).c_str()), 0);
  const DWORD file = GetFileAttributesW(loaded);
  ASSERT_NE(file, INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(file & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace
