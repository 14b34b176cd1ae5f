/*
 * Checks the rules behind the auxiliary windows without building any widgets. It covers how stored
 * rectangles are restored for the browser, comments and picture windows, and how comment text is
 * split into five fixed 94-character stored lines and read back. It also covers how the machine
 * picture path is checked and saved, how the display preferences editor commits only on Accept,
 * and how colours convert between their stored and RGB forms. Most tests use a ModelFixture, and
 * those that load a project under it also prove their results by saving and reloading the project
 * files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "auxiliary/core/AboutInfo.h"
#include "auxiliary/core/AuxiliaryWindows.h"
#include "model/ProjectFiles.h"
#include "model/Records.h"
#include "model/Version.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TestSupport.h"

namespace orvella::auxiliary {
namespace {

namespace fs = std::filesystem;
using test::ModelFixture;

// Compares all four fields so EXPECT_TRUE can test whole rectangles; the brace initialisers below
// list them as height, width, top, left.
bool operator==(const WindowRect& a, const WindowRect& b) {
  return a.Height == b.Height && a.Width == b.Width && a.Top == b.Top && a.Left == b.Left;
}

// A stored browser rect comes back only when the main window is strictly higher and strictly wider
// than it, and only when its own height and width are non-zero; an equal height of 3000 is already
// refused.
TEST(WindowRects, BrowserTakesItsRectOnlyInsideALargerMainWindow) {
  // Height 3000, width 5000, top 100, left 200.
  const WindowRect stored{3000, 5000, 100, 200};
  struct Case {
    WindowRect stored;
    Long mainHeight, mainWidth;
    bool restored;
  };
  const Case cases[] = {
      {stored, 9000, 12000, true},
      {stored, 3000, 12000, false},  // main window not higher
      {stored, 9000, 5000, false},   // main window not wider
      {{0, 5000, 100, 200}, 9000, 12000, false},
      {{3000, 0, 100, 200}, 9000, 12000, false},
  };
  for (const auto& c : cases) {
    // The result is empty when the stored rect is refused, so the caller keeps its own placement.
    const auto r = BrowserRestoreRect(c.stored, c.mainHeight, c.mainWidth);
    EXPECT_EQ(r.has_value(), c.restored);
    if (r) {
      // When accepted, the rect is returned unchanged rather than clipped to the main window.
      EXPECT_TRUE(*r == c.stored);
    }
  }
}

TEST(WindowRects, CommentsAndPictureFallBackValueByValue) {
  // Height, width, top, left.
  EXPECT_TRUE(CommentsRestoreRect({3100, 6100, 315, 315}) == (WindowRect{3100, 6100, 315, 315}));
  // Each field falls back on its own: a size that is not positive takes the designed 3100 by 6100,
  // and a negative position takes the designed 315.
  EXPECT_TRUE(CommentsRestoreRect({-1, -1, -1, -1}) == (WindowRect{3100, 6100, 315, 315}));
  // Zero sizes fall back, but zero top and left are kept, so a window may sit at the origin.
  EXPECT_TRUE(CommentsRestoreRect({0, 0, 0, 0}) == (WindowRect{3100, 6100, 0, 0}));
  // Only the left of -5 is replaced; the height, width and top are used as stored.
  EXPECT_TRUE(CommentsRestoreRect({2000, 4000, 30, -5}) == (WindowRect{2000, 4000, 30, 315}));
  const WindowRect designed{4000, 5000, 600, 700};
  // The picture window falls back to the rect it was designed with, passed in, rather than to
  // fixed numbers.
  EXPECT_TRUE(PictureRestoreRect({0, 0, -1, -1}, designed) == designed);
  // The width of 0 takes the designed 5000, while the height 2000, top 0 and left 50 are kept.
  EXPECT_TRUE(PictureRestoreRect({2000, 0, 0, 50}, designed) == (WindowRect{2000, 5000, 0, 50}));
  // Halves round to the even neighbour: 1234.5 goes down to 1234 and 1235.5 goes up to 1236.
  EXPECT_EQ(RoundTwips(1234.5), 1234);
  EXPECT_EQ(RoundTwips(1235.5), 1236);
}

// A freshly loaded project's comments rect, once passed through CommentsRestoreRect, gives the
// designed comments rectangle.
TEST(Comments, DefaultLayoutOpensAtTheDesignedRect) {
  ModelFixture f;
  f.model.ProjectPath = f.Path("Fan");
  LoadProject(f.model);  // a new project's layout
  EXPECT_TRUE(CommentsRestoreRect(f.model.WindowLayout.CommentsRect) ==
              (WindowRect{3100, 6100, 315, 315}));
}

// StoreComments pads or cuts text into CommentLine[1..5], each 94 characters, so at most 470 are
// kept; ShowComments joins them and trims both ends.
TEST(Comments, StoredInFiveLinesOf94Characters) {
  ModelFixture f;
  Project& m = f.model;
  struct Case {
    std::string text;
    std::array<std::string, 5> lines;
    std::string shown;
  };
  std::string hundred;
  // The letters cycle a to z, so a character landing on the wrong line or at the wrong offset
  // would show.
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('a' + i % 26);
  std::string long500(500, 'z');
  const std::string blank(94, ' ');
  const Case cases[] = {
      {hundred,
       {hundred.substr(0, 94), hundred.substr(94) + std::string(88, ' '), blank, blank, blank},
       hundred},
      {"", {blank, blank, blank, blank, blank}, ""},
      {"  padded  ", {"  padded" + std::string(86, ' '), blank, blank, blank, blank}, "padded"},
      {long500,
       {std::string(94, 'z'), std::string(94, 'z'), std::string(94, 'z'), std::string(94, 'z'),
        std::string(94, 'z')},
       std::string(470, 'z')},
  };
  for (const auto& c : cases) {
    StoreComments(m, c.text);
    // The stored lines are indexed from 1 to 5, hence k - 1 into the expected array.
    for (int k = 1; k <= 5; ++k)
      EXPECT_EQ(m.ProjectSetup.Analyzer.CommentLine[k].str(), c.lines[k - 1]) << k;
    EXPECT_EQ(ShowComments(m), c.shown);
  }
}

TEST(Comments, CountsCharactersNotBytesAndSurvivesTheFile) {
  ModelFixture f;
  Project& m = f.model;
  m.ProjectPath = f.Path("Fan");
  LoadProject(m);
  std::string text;
  for (int i = 0; i < 95; ++i) text += "\u00E9";  // two bytes in UTF-8, one in the file
  StoreComments(m, text);
  EXPECT_EQ(m.ProjectSetup.Analyzer.CommentLine[2].str(), "\u00E9" + std::string(93, ' '));
  ASSERT_TRUE(SaveProjectPart(m, 1));
  m.ProjectSetup.Analyzer.CommentLine[1] = "";
  LoadProjectPart(m, 1);
  EXPECT_EQ(ShowComments(m), text);
}

// The project file goes between platforms: a line break is stored as CR LF
// and counts as two of the 470 characters; a bare LF or CR reads as a break.
TEST(Comments, LineBreaksAreStoredAsCrLfAndReadEitherWay) {
  ModelFixture f;
  Project& m = f.model;
  const std::string blank(94, ' ');
  StoreComments(m, "Fan 3\nmotor side\n\nDE bearing");
  EXPECT_EQ(m.ProjectSetup.Analyzer.CommentLine[1].str(),
            "Fan 3\r\nmotor side\r\n\r\nDE bearing" + std::string(63, ' '));
  EXPECT_EQ(ShowComments(m), "Fan 3\nmotor side\n\nDE bearing");

  // A pair split over two stored lines.
  StoreComments(m, std::string(93, 'a') + "\nb");
  EXPECT_EQ(m.ProjectSetup.Analyzer.CommentLine[1].str(), std::string(93, 'a') + "\r");
  EXPECT_EQ(m.ProjectSetup.Analyzer.CommentLine[2].str(), "\nb" + std::string(92, ' '));
  EXPECT_EQ(ShowComments(m), std::string(93, 'a') + "\nb");

  for (const std::string stored : {"one\ntwo", "one\rtwo", "one\r\ntwo"}) {
    m.ProjectSetup.Analyzer.CommentLine[1] = stored;
    for (int k = 2; k <= 5; ++k) m.ProjectSetup.Analyzer.CommentLine[k] = "";
    EXPECT_EQ(ShowComments(m), "one\ntwo") << stored.size();
  }
}

TEST(Comments, StoringSetsTheCommentDate) {
  ModelFixture f;
  f.model.ProjectSetup.Analyzer.CommentDate[1] = 0;
  // Storing unchanged text still stamps CommentDate[1] with the fixture clock's date.
  StoreComments(f.model, ShowComments(f.model));  // the fill when the window opens
  EXPECT_EQ(f.model.ProjectSetup.Analyzer.CommentDate[1], f.clock.time.date);
}

TEST(MachinePicture, WhatTheWindowShowsWhenItOpens) {
  ModelFixture f;
  Project& m = f.model;
  const std::string picture = f.Path("pump.jpg");
  // The file holds no image, so a Show result depends only on the file existing.
  std::ofstream(picture) << "x";
  struct Case {
    std::string stored;
    PictureOnOpen expected;
    std::string path;
  };
  // Empty gives None; trailing spaces are trimmed before the check; a missing file gives Missing
  // and still reports its path.
  const Case cases[] = {
      {"", PictureOnOpen::None, ""},
      {picture + "   ", PictureOnOpen::Show, picture},
      {f.Path("gone.jpg"), PictureOnOpen::Missing, f.Path("gone.jpg")},
  };
  for (const auto& c : cases) {
    m.ProjectSetup.Analyzer.MachinePicture = c.stored;
    std::string path;
    EXPECT_EQ(CheckStoredPicture(m, path), c.expected) << c.stored;
    EXPECT_EQ(path, c.path);
    // CheckStoredPicture never clears the stored path, even when the file is gone.
    EXPECT_EQ(m.ProjectSetup.Analyzer.MachinePicture.trimmed(), c.path);  // path kept
  }
  EXPECT_EQ(MissingPictureMessage(),
            "The previously defined Machine Graphic\nPicture File does not exist.");
}

TEST(MachinePicture, StoredPathIsSavedAndDialogStartsBesideIt) {
  ModelFixture f;
  Project& m = f.model;
  m.ProjectPath = f.Path("Fan");
  LoadProject(m);
  // With no picture stored, the dialog starts in the project's own folder, ending in a slash.
  EXPECT_EQ(PictureDialogFolder(m), f.dir.string() + "/");
  // StorePicture saves set-up part 1, which is why the reload below finds the path.
  ASSERT_TRUE(StorePicture(m, "/pictures/site/pump.png"));
  EXPECT_EQ(PictureDialogFolder(m), "/pictures/site/");
  m.ProjectSetup.Analyzer.MachinePicture = "";
  LoadProjectPart(m, 1);
  EXPECT_EQ(m.ProjectSetup.Analyzer.MachinePicture.trimmed(), "/pictures/site/pump.png");
  ASSERT_TRUE(StorePicture(m, ""));
  LoadProjectPart(m, 1);
  // After storing an empty path, the field reloads as 255 spaces, its fixed stored width.
  EXPECT_EQ(m.ProjectSetup.Analyzer.MachinePicture.str(), std::string(255, ' '));
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.model.ProjectPath = f.Path("Fan");
    // Loading writes the default preferences file, so the byte comparisons below have a file to
    // read.
    LoadProject(f.model);  // writes the default preferences
    file = f.Path("Fan.dpref");
  }
  ModelFixture f;
  std::string file;
};

TEST_F(PrefsTest, CancelChangesNothing) {
  const auto before = EncodeDisplayPrefs(f.model.DisplayPrefs);
  const auto bytes = f.Bytes("Fan.dpref");
  DisplayPrefsEditor e(f.model.DisplayPrefs);
  e.SetTraceColor(1, 0x123456);
  e.SetFrequencyUnits(1);
  e.SetMachineName("Other");
  EXPECT_EQ(EncodeDisplayPrefs(f.model.DisplayPrefs), before);
  EXPECT_EQ(f.Bytes("Fan.dpref"), bytes);
}

TEST_F(PrefsTest, ApplyThenCancelKeepsWhatWasApplied) {
  DisplayPrefsEditor e(f.model.DisplayPrefs);
  e.SetTraceColor(3, 0x00AA5511);
  // Accept copies the working values into the model and writes the .dpref file.
  ASSERT_TRUE(e.Accept(f.model));
  // Edits made after an Accept reach the model only through another Accept.
  e.SetTraceColor(4, 0x00010203);  // after Apply, then Cancel: dropped
  EXPECT_EQ(f.model.DisplayPrefs.TraceColor[3], 0x00AA5511);
  EXPECT_NE(f.model.DisplayPrefs.TraceColor[4], 0x00010203);
  // Zeroing the field and reloading proves the value was read back from the file.
  f.model.DisplayPrefs.TraceColor[3] = 0;
  LoadDisplayPrefs(f.model);
  EXPECT_EQ(f.model.DisplayPrefs.TraceColor[3], 0x00AA5511);
}

TEST_F(PrefsTest, EveryControlEditsItsField) {
  DisplayPrefsEditor e(f.model.DisplayPrefs);
  e.SetFrequencyUnits(2);  // "Orders"
  e.SetReportViewer(1);
  // Plot colour indices 0 to 3 map to the border, background, grid and frame colours, as the
  // checks below show.
  for (int b = 0; b < 4; ++b) e.SetPlotColor(b, 0x10 + b);
  e.SetMachineName("A machine name longer than twenty");
  ASSERT_TRUE(e.Accept(f.model));
  LoadDisplayPrefs(f.model);
  const auto& d = f.model.DisplayPrefs;
  EXPECT_EQ(d.FrequencyUnits, 2);
  EXPECT_EQ(d.ReportViewer, 1);
  EXPECT_EQ(d.BorderColor, 0x10);
  EXPECT_EQ(d.BackgroundColor, 0x11);
  EXPECT_EQ(d.GridColor, 0x12);
  EXPECT_EQ(d.FrameColor, 0x13);
  // The machine name is cut to its first 20 characters.
  EXPECT_EQ(d.MachineName.str(), "A machine name longe");
}

TEST(Colours, StoredFormAndSystemColours) {
  // Stored colours keep blue in the low byte, so the bytes are swapped on the way to RGB.
  EXPECT_EQ(RgbOfStoredColour(0x0000FF), 0xFF0000u);  // red is stored as 0x0000FF
  EXPECT_EQ(RgbOfStoredColour(0xC0FFFF), 0xFFFFC0u);
  // With the high bit set, the value names a system colour and is looked up rather than
  // byte-swapped.
  EXPECT_EQ(RgbOfStoredColour(static_cast<Long>(0x80000018u)), 0xFFFFE1u);  // tool-tip back
  EXPECT_EQ(StoredColourOfRgb(0xFF8000u), 0x0080FF);
  // Ordinary colours survive a round trip unchanged.
  for (Long c : {0x000000, 0x123456, 0xFFFFFF})
    EXPECT_EQ(StoredColourOfRgb(RgbOfStoredColour(c)), c);
}

using test::RecordingLauncher;

TEST(SystemInfo, StartsTheFirstInstalledProgramOrSaysItIsUnavailable) {
  {
    RecordingLauncher l;
    RecordingOperator ui;
    // With nothing installed, the call fails and the operator gets one message.
    EXPECT_FALSE(ShowSystemInfo(l, ui));
    EXPECT_TRUE(l.started.empty());
    EXPECT_EQ(ui.messages,
              std::vector<std::string>{"System Information Is Unavailable At This Time"});
  }
  {
    RecordingLauncher l;
    l.installed = {{"kinfocenter", "/usr/bin/kinfocenter"}, {"hardinfo", "/usr/bin/hardinfo"}};
    RecordingOperator ui;
    EXPECT_TRUE(ShowSystemInfo(l, ui));
    // The program started follows ShowSystemInfo's own order, not the order of the installed list,
    // so hardinfo wins over kinfocenter.
    EXPECT_EQ(l.started, std::vector<std::string>{"/usr/bin/hardinfo"});
    EXPECT_TRUE(ui.messages.empty());
  }
  {
    RecordingLauncher l;
    l.installed = {{"kinfocenter", "/usr/bin/kinfocenter"}};
    l.startWorks = false;
    RecordingOperator ui;
    EXPECT_FALSE(ShowSystemInfo(l, ui));
    EXPECT_TRUE(ui.messages.empty());  // a failed start ends the command silently
  }
}

// The about texts name the version this build stamps into its files and
// tell the operator to check every weight before installing it; the
// liability notice stands apart from the advice.
TEST(About, NamesTheBuildsVersionAndWarnsBeforeInstalling) {
  EXPECT_EQ(AboutCaption(), "About Orvella");
  const std::string version = "Version " + std::to_string(kVersionMajor) + "." +
                              std::to_string(kVersionMinor) + "." +
                              std::to_string(kVersionRevision) + "\n";
  // rfind(version, 0) == 0 checks that the version text starts with "Version major.minor.revision"
  // and a line break.
  EXPECT_EQ(AboutVersionText().rfind(version, 0), 0u) << AboutVersionText();
  EXPECT_NE(AboutVersionText().find("Copyright"), std::string::npos);
  const std::string d = AboutDisclaimerText();
  const auto lineBreak = d.find('\n');
  ASSERT_NE(lineBreak, std::string::npos);
  // The disclaimer is split at its first break into the advice and the notice.
  const std::string advice = d.substr(0, lineBreak), notice = d.substr(lineBreak + 1);
  EXPECT_NE(advice.find("Check every weight"), std::string::npos) << advice;
  EXPECT_NE(notice.find("liability"), std::string::npos) << notice;
  // The notice must be a single line.
  EXPECT_EQ(notice.find('\n'), std::string::npos);
}

TEST(DisplayPrefs, CaptionContrastsWithTheFace) {
  struct Case {
    std::uint32_t face, caption;
  };
  const Case cases[] = {
      {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000},  // the ends
      {0x3030FF, 0xFFFFFF}, {0x8000FF, 0xFFFFFF},  // light in HSL, dark to the eye
      {0xFFFF00, 0x000000}, {0x00FF00, 0x000000},  // half lightness, bright to the eye
      {0x00FFFF, 0x000000}, {0x000080, 0xFFFFFF}, {0x808080, 0x000000}};
  // The caption follows how bright a face looks, not its HSL lightness: 0x3030FF has HSL lightness
  // above one half yet takes white, while 0xFFFF00 and 0x00FF00, at exactly one half, take black.
  for (const auto& c : cases) EXPECT_EQ(CaptionRgbOn(c.face), c.caption) << std::hex << c.face;
}

}  // namespace
}  // namespace orvella::auxiliary
