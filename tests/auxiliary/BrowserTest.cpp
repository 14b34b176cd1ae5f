/*
 * Tests the project browser: helpers that split folder paths, ListProjects, which gathers project
 * files from the folders around a project through a FolderReader and formats each row's size and
 * modification time, and OpenBrowserProject, which moves the model to a chosen project. Disk cases
 * build sparse files under a fixture folder and read them with DiskFolderReader. FakeReader serves
 * folders and file facts from maps, so the filesystem root and unreadable folders can be tested
 * without touching them. The open tests save two projects with different Averages, so the loaded
 * value shows which project is current.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "auxiliary/core/ProjectBrowser.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "tests/support/TestSupport.h"

namespace orvella::auxiliary {
namespace {

namespace fs = std::filesystem;
using test::ModelFixture;

// Writing one byte creates the file, which resize_file needs to exist; the resize then sets the
// exact size the listing reports.
void MakeFile(const fs::path& p, std::uintmax_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p).put('x');
  fs::resize_file(p, bytes);  // sparse: a 1.2 GB file costs no disk
}

// Joins each row's directory and file name into a full path in row order, so one comparison checks
// both the set of rows and their order.
std::vector<std::string> Folders(const std::vector<BrowserRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.directory + r.project);
  return out;
}

TEST(BrowserFolders, ParentAndFolderOfPath) {
  struct Case {
    const char* folder;
    const char* parent;
  };
  const Case cases[] = {
      {"/data/rotor/", "/data/"},
      {"/data/", "/"},
      {"/a/", "/"},
      {"/", ""},
      {"", ""},
      {"ab", ""},
      {"rotor/", ""},  // no separator before the trailing one
  };
  // A folder ends in a separator, and its parent runs up to and including the separator before
  // that; text with no such earlier separator has an empty parent.
  for (const auto& c : cases) EXPECT_EQ(ParentFolder(c.folder), c.parent) << c.folder;
  EXPECT_EQ(FolderOfPath("/data/rotor/Fan"), "/data/rotor/");
  EXPECT_EQ(FolderOfPath("Fan"), "");
}

// The project folder, its subfolders, the parent and the parent's other
// subfolders, one level deep; every folder once; rows ordered by folder.
TEST(BrowserList, ListsTheFoldersAroundTheProject) {
  ModelFixture f;
  const fs::path data = f.dir / "Data";
  MakeFile(data / "Rotor" / "Rotor.orv", 1536);
  MakeFile(data / "Rotor" / "A.ORV", 2560);
  MakeFile(data / "Rotor" / "B.orvx", 10);     // another ending: not listed
  MakeFile(data / "Rotor" / "notes.txt", 10);  // not a project
  MakeFile(data / "Rotor" / "Sub" / "S.orv", 400);
  MakeFile(data / "Rotor" / "Sub" / "Deep" / "D.orv", 10);  // two levels down
  MakeFile(data / "Big.orv", 1'234'567'890);
  MakeFile(data / "Other" / "O.orv", 3000);
  MakeFile(data / "Other" / "Deep" / "X.orv", 10);     // two levels down
  MakeFile(data / ".hidden" / "H.orv", 10);            // hidden folder
  fs::create_directories(data / "Rotor" / "dir.orv");  // a folder named like a project

  const std::string d = data.string() + "/";
  // The project path has no extension: "Rotor/Rotor" is project Rotor in folder Rotor, whose
  // parent is Data. Sub/Deep and Other/Deep are two levels away, and .hidden, dir.orv, B.orvx and
  // notes.txt are not listed. Data's own files sort first because rows are ordered by folder.
  const auto rows = ListProjects(DiskFolderReader{}, d + "Rotor/Rotor");
  const std::vector<std::string> expected = {d + "Big.orv", d + "Other/O.orv", d + "Rotor/A.ORV",
                                             d + "Rotor/Rotor.orv", d + "Rotor/Sub/S.orv"};
  EXPECT_EQ(Folders(rows), expected);

  // Keyed by file name, which is unique among these rows.
  std::map<std::string, std::string> sizes;
  for (const auto& r : rows) sizes[r.project] = r.size;
  // Sizes are kilobytes of 1024 bytes rounded half to even: 1536 / 1024 = 1.5 gives 2, 2560 / 1024
  // = 2.5 gives 2, 3000 / 1024 = 2.93 gives 3, and 1,234,567,890 / 1024 = 1,205,632.7 gives
  // 1,205,633.
  EXPECT_EQ(sizes["Rotor.orv"], "2");        // 1536 bytes: 1.5 KB, halves to even
  EXPECT_EQ(sizes["A.ORV"], "2");            // 2560 bytes: 2.5 KB, halves to even
  EXPECT_EQ(sizes["S.orv"], "");             // 400 bytes: 0 KB prints nothing
  EXPECT_EQ(sizes["Big.orv"], "1,205,633");  // 1,234,567,890 bytes
  EXPECT_EQ(sizes["O.orv"], "3");
}

TEST(BrowserList, ShowsTheModificationTime) {
  ModelFixture f;
  const fs::path file = f.dir / "P" / "Fan.orv";
  MakeFile(file, 2048);
  std::tm local{};
  // tm_mon counts from 0, so 4 is May. tm_isdst -1 lets mktime decide daylight saving, so the
  // stamp is this wall-clock time in the local zone.
  local.tm_year = 2023 - 1900, local.tm_mon = 4, local.tm_mday = 4;
  local.tm_hour = 10, local.tm_min = 20, local.tm_sec = 30, local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  // from_sys converts the system-clock time point to the filesystem clock that last_write_time
  // expects.
  fs::last_write_time(file, fs::file_time_type::clock::from_sys(when));

  const auto rows = ListProjects(DiskFolderReader{}, (f.dir / "P" / "Fan").string());
  ASSERT_EQ(rows.size(), 1u);
  // The modified column is local time as day-month name-year and 24-hour time; 2048 bytes is
  // exactly 2 KB.
  EXPECT_EQ(rows[0].modified, "04-May-2023 10:20:30");
  EXPECT_EQ(rows[0].size, "2");
}

TEST(BrowserList, VanishedFileShowsNoSizeAndTheZeroDate) {
  // A path that does not exist yields zero kilobytes and a zero stamp rather than an error.
  const FileInfo info = GetFileInfo(DiskFolderReader{}, "/nonexistent/orvella/gone.orv");
  EXPECT_EQ(info.kilobytes, 0);
  EXPECT_EQ(info.stamp, 0);
  EXPECT_EQ(FormatKilobytes(info.kilobytes), "");
  EXPECT_EQ(FormatDate(info.stamp), "30-Dec-1899 00:00:00");
}

// A folder set that exists only in memory, for places a test cannot write.
class FakeReader : public FolderReader {
 public:
  // Folders are keyed by path with a trailing separator and files by full path. An unknown folder
  // lists nothing and an unknown file has no facts, which is how the tests model unreadable
  // folders and vanished files.
  std::map<std::string, std::vector<FolderEntry>> folders;
  std::map<std::string, FileFacts> files;
  std::vector<FolderEntry> Entries(const std::string& folder) const override {
    const auto it = folders.find(folder);
    return it == folders.end() ? std::vector<FolderEntry>{} : it->second;
  }
  std::optional<FileFacts> Facts(const std::string& path) const override {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
};

TEST(BrowserList, ProjectAtTheRootListsTheRootAndItsSubfolders) {
  FakeReader r;
  // With the project at the root, "/" is both the project folder and the listing's top. Its
  // subfolders are read one level deep, so /srv/deep is skipped, and Fan.orv.bak is skipped by its
  // ending.
  r.folders["/"] = {{"ORVEL.orv", false, true}, {"srv", true, false}, {"home", true, false}};
  r.folders["/srv/"] = {{"Pump.orv", false, true}, {"deep", true, false}};
  r.folders["/srv/deep/"] = {{"Deep.orv", false, true}};
  r.folders["/home/"] = {{"Fan.ORV", false, true}, {"Fan.orv.bak", false, true}};
  r.files["/ORVEL.orv"] = {5000, 0};
  const auto rows = ListProjects(r, "/ORVEL");
  const std::vector<std::string> expected = {"/ORVEL.orv", "/home/Fan.ORV", "/srv/Pump.orv"};
  EXPECT_EQ(Folders(rows), expected);
  // Only /ORVEL.orv has facts: 5000 / 1024 = 4.88 gives "5".
  EXPECT_EQ(rows[0].size, "5");
  EXPECT_EQ(rows[1].size, "");  // no facts: size 0 and the zero date
  EXPECT_EQ(rows[1].modified, "30-Dec-1899 00:00:00");
}

TEST(BrowserList, FolderSortIgnoresCase) {
  FakeReader r;
  r.folders["/p/"] = {{"b", true, false}, {"A", true, false}, {"c", true, false}};
  r.folders["/p/b/"] = {{"1.orv", false, true}};
  r.folders["/p/A/"] = {{"2.orv", false, true}};
  r.folders["/p/c/"] = {{"3.orv", false, true}};
  // /p/x/ is absent from the reader, so the project folder contributes nothing, but the parent /p/
  // and its subfolders are still listed.
  const auto rows = ListProjects(r, "/p/x/Fan");  // project folder unreadable
  const std::vector<std::string> expected = {"/p/A/2.orv", "/p/b/1.orv", "/p/c/3.orv"};
  EXPECT_EQ(Folders(rows), expected);
}

TEST(BrowserList, SizePattern) {
  // Commas group every three digits, and zero prints as empty text.
  const std::pair<Long, const char*> cases[] = {{0, ""},
                                                {1, "1"},
                                                {999, "999"},
                                                {1000, "1,000"},
                                                {1205633, "1,205,633"},
                                                {123456789, "123,456,789"},
                                                {2147483647, "2,147,483,647"}};
  for (const auto& [kb, text] : cases) EXPECT_EQ(FormatKilobytes(kb), text) << kb;
}

class BrowserOpenTest : public ::testing::Test {
 protected:
  // Creates two projects in P: Other saved with Averages 7, then Current with Averages 3. The
  // model is left on Current, so the open tests can tell which project got loaded from the
  // Averages value.
  void SetUp() override {
    fs::create_directories(f.dir / "P");
    other = (f.dir / "P" / "Other").string();
    f.model.ProjectPath = other;
    LoadProject(f.model);  // creates the project with defaults
    f.model.ProjectSetup.Analyzer.Averages = 7;
    ASSERT_TRUE(SaveProjectPart(f.model, 1));
    f.model.ProjectPath = (f.dir / "P" / "Current").string();
    LoadProject(f.model);
    f.model.ProjectSetup.Analyzer.Averages = 3;
    ASSERT_TRUE(SaveProjectPart(f.model, 1));
  }
  ModelFixture f;
  std::string other;
};

TEST_F(BrowserOpenTest, DoubleClickOpensTheProject) {
  // The browser passes the file name with its extension, and ProjectPath is set without it;
  // Averages 7 shows that Other's saved settings were loaded.
  EXPECT_EQ(OpenBrowserProject(f.model, other + ".orv"), BrowserOpen::Opened);
  EXPECT_EQ(f.model.ProjectPath, other);
  EXPECT_EQ(f.model.ProjectSetup.Analyzer.Averages, 7);
}

TEST_F(BrowserOpenTest, DoubleClickWhileAcquiringDoesNothing) {
  const std::string before = f.model.ProjectPath;
  // While acquisition runs, the request is ignored silently: the project and its settings stay,
  // and no message reaches the operator.
  f.run.Switch(true);
  EXPECT_EQ(OpenBrowserProject(f.model, other + ".orv"), BrowserOpen::Ignored);
  EXPECT_EQ(f.model.ProjectPath, before);
  EXPECT_EQ(f.model.ProjectSetup.Analyzer.Averages, 3);
  EXPECT_TRUE(f.ui.messages.empty());
}

TEST_F(BrowserOpenTest, UpperCaseExtensionIsNotOpenedAsAnotherFile) {
  // Only a lower-case .orv ending is opened. The upper-case file is refused, and no lower-case
  // P/A.orv may appear as a side effect of trying.
  MakeFile(f.dir / "P" / "A.ORV", 100);
  const std::string before = f.model.ProjectPath;
  EXPECT_EQ(OpenBrowserProject(f.model, (f.dir / "P" / "A.ORV").string()),
            BrowserOpen::NotOpenable);
  EXPECT_EQ(f.model.ProjectPath, before);
  EXPECT_FALSE(fs::exists(f.dir / "P" / "A.orv"));
}

}  // namespace
}  // namespace orvella::auxiliary
