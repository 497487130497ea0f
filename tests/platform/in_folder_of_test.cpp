// Where the drop-in and the launcher look for a file beside a module or a game.
#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "platform/in_folder_of.h"

namespace {

using testing_support::CaseName;

struct FolderCase {
  const char* name;
  const wchar_t* path;
  std::size_t size;
  const wchar_t* joined;  // null: it does not fit
};
TEXLIFT_PRINTS_AS_NAME(FolderCase)

const FolderCase kFolderCases[] = {
    {"backslashes", L"C:\\Games\\Old\\game.exe", 64, L"C:\\Games\\Old\\texlift.dll"},
    {"slashes", L"C:/Games/Old/game.exe", 64, L"C:/Games/Old/texlift.dll"},
    {"both_the_last_counts", L"C:\\Games/Old\\game.exe", 64, L"C:\\Games/Old\\texlift.dll"},
    {"a_bare_name", L"game.exe", 64, L"texlift.dll"},
    {"a_folder_ending_in_its_slash", L"C:\\Games\\", 64, L"C:\\Games\\texlift.dll"},
    {"exactly_fits", L"C:\\a\\game.exe", 17, L"C:\\a\\texlift.dll"},
    {"one_too_long", L"C:\\a\\game.exe", 16, nullptr},
};

class InFolderOf : public ::testing::TestWithParam<FolderCase> {};

TEST_P(InFolderOf, IsTheFolderOfThePathThenTheName) {
  wchar_t into[64];
  into[0] = L'?';
  const bool fits = platform::inFolderOf(GetParam().path, L"texlift.dll", into, GetParam().size);
  if (GetParam().joined != nullptr) {
    ASSERT_TRUE(fits);
    EXPECT_EQ(std::wstring(into), GetParam().joined);
  } else {
    EXPECT_FALSE(fits);
    EXPECT_EQ(into[0], L'\0') << "nothing half-made is left";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, InFolderOf, ::testing::ValuesIn(kFolderCases), CaseName());

}  // namespace
