// The toolkit's place between program runs: what the file keeps, and that a
// missing, damaged or foreign file reads as none.
#include "mainwindow/core/ToolkitPlace.h"

#include <gtest/gtest.h>

#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::TestProject;

// Writes through WriteAll under the place file's own name, as a saved place would be stored.
void Write(TestProject& t, const std::string& text) {
  t.files.WriteAll(ToolkitPlaceFileName(t.m), std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(ToolkitPlace, KeptAcrossRuns) {
  TestProject t(1, 1);
  EXPECT_EQ(ToolkitPlaceFileName(t.m), "/prog/toolkit-window.json");
  // With no file yet, the place reads as closed, on tab 0, with a zero-size rectangle.
  const ToolkitPlace none = LoadToolkitPlace(t.m);
  EXPECT_FALSE(none.open);
  EXPECT_EQ(none.tab, 0);
  EXPECT_EQ(none.rect.Width, 0);

  // The rectangle is given as height, width, top and left, in the order the checks below read it
  // back.
  ASSERT_TRUE(SaveToolkitPlace(t.m, {true, 4, {6000, 9000, 1500, 3000}}));
  const ToolkitPlace kept = LoadToolkitPlace(t.m);
  EXPECT_TRUE(kept.open);
  EXPECT_EQ(kept.tab, 4);
  EXPECT_EQ(kept.rect.Height, 6000);
  EXPECT_EQ(kept.rect.Width, 9000);
  EXPECT_EQ(kept.rect.Top, 1500);
  EXPECT_EQ(kept.rect.Left, 3000);
}

TEST(ToolkitPlace, UnreadableFilesReadAsNone) {
  // Each text fails in one way: not JSON, not an object, another format, version 2, an open that
  // is not a boolean, or a rectangle entry that is not a number.
  for (
      const char* text :
      {"not json", "[1, 2]", R"({"format": "orvella-balx", "version": 1, "open": true})",
       R"({"format": "orvella-toolkit-window", "version": 2, "open": true})",
       R"({"format": "orvella-toolkit-window", "version": 1, "open": "yes"})",
       R"({"format": "orvella-toolkit-window", "version": 1, "open": true, "rect": ["a", 1, 2, 3]})"}) {
    TestProject t(1, 1);
    Write(t, text);
    const ToolkitPlace p = LoadToolkitPlace(t.m);
    // Every failure reads as no place: closed, with a zero-width rectangle.
    EXPECT_FALSE(p.open) << text;
    EXPECT_EQ(p.rect.Width, 0) << text;
  }
}

TEST(ToolkitPlace, AFailedSaveIsToldInTheStatusLine) {
  TestProject t(1, 1);
  // Every write now fails, as on a full disk.
  t.files.failWrites = true;
  EXPECT_FALSE(SaveToolkitPlace(t.m, {true, 1, {}}));
  // The status line must name the file that could not be written.
  EXPECT_NE(t.ui.status.find("toolkit-window.json"), std::string::npos) << t.ui.status;
}

}  // namespace
}  // namespace orvella
