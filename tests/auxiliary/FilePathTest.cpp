/*
 * Tests clsFilePath, which parses a path string into drive, path, name and extension for a given
 * separator, joins the parts back into a full path, and reports bad characters through a
 * FilePathError. Parsing cases run as a parameterised suite for the Windows separator and for "/",
 * which a default-constructed object uses. The other tests cover setters that add the separator,
 * colon or dot a part needs, PathShort and Parent, and the wildcard and validity checks.
 */
#include <gtest/gtest.h>

#include "auxiliary/core/clsFilePath.h"

namespace orvella {
namespace {

constexpr char kWin = clsFilePath::kWindowsSeparator;

// One expected parse: the four parts and the error number, 0 meaning no error.
struct ParseCase {
  const char* text;
  char separator;
  const char* drive;
  const char* path;
  const char* name;
  const char* ext;
  int error;
};

class FilePathParse : public ::testing::TestWithParam<ParseCase> {};

// The parts are checked even when parsing reports an error; the 32950 cases expect them split as
// usual.
TEST_P(FilePathParse, SplitsIntoDrivePathNameExt) {
  const ParseCase& c = GetParam();
  clsFilePath p(c.separator);
  const FilePathError e = p.FullPath(c.text);
  EXPECT_EQ(p.Drive(), c.drive);
  EXPECT_EQ(p.Path(), c.path);
  EXPECT_EQ(p.Name(), c.name);
  EXPECT_EQ(p.Ext(), c.ext);
  EXPECT_EQ(e.Number, c.error);
}

// Tests are named by index because the paths contain characters that gtest does not allow in test
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilePathParse,
    ::testing::Values(
        // Paths written on Windows.
        ParseCase{R"(C:\Data\Rotor.orv)", kWin, "C:", R"(\Data\)", "Rotor", ".orv", 0},
        ParseCase{R"(\\server\share\f.txt)", kWin, R"(\)", R"(\server\share\)", "f", ".txt", 0},
        ParseCase{R"(C:\a\\b\)", kWin, "C:", R"(\a\b\)", "", "", 0},
        ParseCase{R"(C:\a\\b\c.txt)", kWin, "C:", R"(\a\\b\)", "c", ".txt", 0},
        ParseCase{R"(C:\dir\name.)", kWin, "C:", R"(\dir\)", "name", "", 0},
        ParseCase{R"(C:\my.dir\file)", kWin, "C:", R"(\my.dir\)", "file", "", 0},
        ParseCase{R"(C:\a\b)", kWin, "C:", R"(\a\)", "b", "", 0},
        ParseCase{"  C:\\x.y  ", kWin, "C:", R"(\)", "x", ".y", 0},
        ParseCase{"", kWin, "", "", "", "", 0},
        ParseCase{R"(C:\da(ta\f.txt)", kWin, "C:", R"(\da(ta\)", "f", ".txt", 32950},
        ParseCase{R"(C:\data\f(1).txt)", kWin, "C:", R"(\data\)", "f(1)", ".txt", 0},
        ParseCase{R"(C:\data\a<b.txt)", kWin, "C:", R"(\data\)", "a<b", ".txt", 32950},
        ParseCase{R"(C:\da/ta\f.txt)", kWin, "C:", R"(\da/ta\)", "f", ".txt", 32950},
        // Native paths: "/" separates, a colon is part of a name.
        ParseCase{"/home/ann/Rotor.orv", '/', "", "/home/ann/", "Rotor", ".orv", 0},
        ParseCase{"/home/ann/run:2.orv", '/', "", "/home/ann/", "run:2", ".orv", 0},
        ParseCase{"//server/share/f.txt", '/', "/", "/server/share/", "f", ".txt", 0},
        ParseCase{"/a//b/", '/', "/a/", "/b/", "", "", 0},
        ParseCase{"/data/back\\slash.orv", '/', "", "/data/", "back\\slash", ".orv", 0},
        ParseCase{"/da(ta/f.txt", '/', "", "/da(ta/", "f", ".txt", 32950}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::to_string(info.index); });

TEST(FilePath, ErrorNamesSourceAndDescription) {
  clsFilePath p(kWin);
  const FilePathError e = p.FullPath(R"(C:\a(b\f.txt)");
  // A FilePathError converts to true when it holds an error.
  ASSERT_TRUE(e);
  EXPECT_EQ(e.Number, FilePathError::kInvalidCharacters);
  EXPECT_EQ(e.Source, "clsFilePath: Property Set FullPath");
  EXPECT_EQ(e.Description, "Invalid file name characters in path string.");
}

// Parsing then joining gives back the same text, with surrounding spaces trimmed from both the
// joined and the given path.
TEST(FilePath, JoinsTheSameTextItParsed) {
  for (const char* text : {R"(C:\Data\Rotor.orv)", R"(\\server\share\f.txt)"}) {
    clsFilePath p(kWin);
    p.FullPath(text);
    EXPECT_EQ(p.FullPath(), text);
  }
  clsFilePath native;
  native.FullPath(" /home/ann/.local/share/orvella/orvella.xml ");
  EXPECT_EQ(native.FullPath(), "/home/ann/.local/share/orvella/orvella.xml");
  EXPECT_EQ(native.GivenPath(), "/home/ann/.local/share/orvella/orvella.xml");
}

TEST(FilePath, SettersAddTheirMarks) {
  clsFilePath p(kWin);
  struct Case {
    // Member-function pointers let one loop drive each setter and getter pair; the declared
    // pointer types pick the setter and getter overloads of each name. The cases run in turn on
    // the same object.
    void (clsFilePath::*set)(const std::string&);
    const std::string& (clsFilePath::*get)() const;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {&clsFilePath::Ext, &clsFilePath::Ext, "txt", ".txt"},
      {&clsFilePath::Ext, &clsFilePath::Ext, ".txt", ".txt"},
      {&clsFilePath::Ext, &clsFilePath::Ext, "", "."},
      {&clsFilePath::Drive, &clsFilePath::Drive, "D", "D:"},
      {&clsFilePath::Drive, &clsFilePath::Drive, "D:", "D:"},
      {&clsFilePath::Drive, &clsFilePath::Drive, "", ":"},
      {&clsFilePath::Path, &clsFilePath::Path, "a", R"(\a\)"},
      {&clsFilePath::Path, &clsFilePath::Path, R"(\a\)", R"(\a\)"},
      {&clsFilePath::Path, &clsFilePath::Path, "", R"(\)"},
      {&clsFilePath::Name, &clsFilePath::Name, "Rotor", "Rotor"},
  };
  for (const auto& c : cases) {
    (p.*c.set)(c.in);
    EXPECT_EQ((p.*c.get)(), c.out) << c.in;
  }
  // A default-constructed object uses "/" as its separator, so the path gets forward slashes.
  clsFilePath n;
  n.Path("data");
  EXPECT_EQ(n.Path(), "/data/");
}

TEST(FilePath, ParentAndPathShort) {
  struct Case {
    char separator;
    const char* text;
    const char* pathShort;
    const char* parent;
  };
  const Case cases[] = {
      {kWin, R"(C:\a\b\file.txt)", R"(\a\b)", R"(C:\a\)"},
      {kWin, R"(C:\file.txt)", "", "C:"},
      {kWin, R"(C:\a\file.txt)", R"(\a)", R"(C:\)"},
      {'/', "/a/b/file.txt", "/a/b", "/a/"},
      {'/', "/file.txt", "", ""},
  };
  // PathShort is the path without its trailing separator. Parent goes up one folder; at the top a
  // Windows path's parent is its drive and a native one's is empty.
  for (const auto& c : cases) {
    clsFilePath p(c.separator);
    p.FullPath(c.text);
    EXPECT_EQ(p.PathShort(), c.pathShort) << c.text;
    EXPECT_EQ(p.Parent().FullPath(), c.parent) << c.text;
  }
}

TEST(FilePath, WildAndValid) {
  struct Case {
    char separator;
    const char* text;
    bool wild;
    bool valid;
  };
  const Case cases[] = {
      {kWin, R"(C:\Data\Rotor.orv)", false, true},
      {kWin, R"(C:\Data\*.orv)", true, false},
      {kWin, R"(C:\Data\f(1).txt)", true, true},
      {kWin, R"(C:\Data\f.t?t)", true, false},
      {kWin, "", false, false},
      {'/', "/home/ann/Rotor.orv", false, true},
      {'/', "/home/ann/*.orv", true, false},
  };
  // Wildcard and validity are separate checks: the f(1).txt case counts as wild yet still valid,
  // while "*" and "?" paths are wild and invalid, and an empty path is invalid.
  for (const auto& c : cases) {
    clsFilePath p(c.separator);
    p.FullPath(c.text);
    EXPECT_EQ(p.IsWild(), c.wild) << c.text;
    EXPECT_EQ(p.IsValidFilePath(), c.valid) << c.text;
  }
}

}  // namespace
}  // namespace orvella
