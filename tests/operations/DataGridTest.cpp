/*
 * Tests the data grid built from the model: its layout and cell text, which channel each row
 * belongs to, committing typed values, reading the leading number of a typed text, editor key
 * moves and runout compensation. Each used channel takes two rows below the header. The columns
 * are three fixed ones plus one for the initial run, one per trial plane and one for the trim run.
 */
#include "mainwindow/core/DataGrid.h"

#include <gtest/gtest.h>

#include "model/Units.h"
#include "tests/operations/OperationsFixture.h"

namespace orvella::test {
namespace {

TEST(DataGrid, LayoutOfTheDefaultProjectWithOnePlane) {
  OperationsFixture f;
  // With one plane, slot 0 is the initial run and slot 2 the trim run. Trial 1 (slot 1) stays
  // empty.
  f.Record(0, 1800, 0.5f, 45);
  f.Record(2, 1795.25f, 12.5f, 300);
  const auto g = SetupDataGrid(f.model);
  ASSERT_EQ(g.rows, 5);
  ASSERT_EQ(g.columns.size(), 6u);
  const std::vector<std::string> header = {"Chnl",    "Instrument Name", "Description",
                                           "Initial", "Trial 1",         "Trim"};
  EXPECT_EQ(g.cells[0], header);
  const int widths[] = {500, 1500, 1500, 1000, 1000, 1000};
  const int aligns[] = {1, 1, 1, 7, 7, 7};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(g.columns[c].widthTwips, widths[c]);
    EXPECT_EQ(g.columns[c].alignment, aligns[c]);
  }
  // The width is the sum of the column widths (6500) plus 120. The height is 345 per row plus 120.
  EXPECT_EQ(g.widthTwips, 6500 + 120);
  EXPECT_EQ(g.heightTwips, 5 * 345 + 120);
  const std::string unit = UnitLabel(f.model, 2);
  // The tach's second row shows only "--". Speeds have one decimal (1795.25 gives 1795.3), an
  // amplitude of 0.5 shows as 0.5000, 12.5 as 12.50, an empty 0 as " 0.00", and phases as three
  // digits.
  const std::vector<std::vector<std::string>> body = {
      {" 1", "Tach", "(" + UnitLabel(f.model, 1) + ")", "1800.0", "0.0", "1795.3"},
      {"", "", "--", "", "", ""},
      {" 2", "Acceleration 2", "1x Amp (" + unit + ")", "0.5000", " 0.00", "12.50"},
      {"", "", "1x Phs (\u00B0)", "045", "000", "300"},
  };
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(g.cells[r], body[r - 1]) << "row " << r;
}

TEST(DataGrid, ColumnsFollowThePlanesAndRowsSkipUnusedChannels) {
  OperationsFixture f;
  f.MakeProject(7);
  auto& c = f.model.ProjectSetup.Channels;
  // With channel 2 unused, rows 3 and 4 belong to channel 3. Row 5 lies past the last used
  // channel, so ChannelOfRow gives 0 there, as it does for the header.
  c.ChannelType[2] = kUnused;
  c.ChannelType[3] = kAcceleration;
  c.ChannelName[3] = "Inboard";
  const auto g = SetupDataGrid(f.model);
  EXPECT_EQ(g.columns.size(), 12u);
  EXPECT_EQ(g.cells[0][10], "Trial 7");
  EXPECT_EQ(g.cells[0][11], "Trim");
  ASSERT_EQ(g.rows, 5);
  EXPECT_EQ(g.cells[3][0], " 3");
  EXPECT_EQ(g.cells[3][1], "Inboard");
  EXPECT_EQ(ChannelOfRow(f.model, 3), 3);
  EXPECT_EQ(ChannelOfRow(f.model, 4), 3);
  EXPECT_EQ(ChannelOfRow(f.model, 5), 0);
  EXPECT_EQ(ChannelOfRow(f.model, 0), 0);
}

TEST(DataGrid, CommittingTypedValues) {
  OperationsFixture f;
  auto& c = f.model.ProjectSetup.Channels;
  c.ChannelType[2] = kUnused;
  c.ChannelType[3] = kAcceleration;
  struct Case {
    int row, column;
    std::string text;
    CommitResult result;
  };
  // Columns 3, 4 and 5 are the initial, trial 1 and trim runs. On the tach both rows store the
  // speed; on other channels the first row stores the amplitude and the second the phase.
  const Case cases[] = {
      {3, 3, "0.42", CommitResult::Stored},     // channel 3 amplitude, initial run
      {4, 4, "123 deg", CommitResult::Stored},  // channel 3 phase, trial run 1
      {1, 5, "1750.5", CommitResult::Stored},   // the tach's speed, trim run
      {2, 3, "1650", CommitResult::Stored},     // the tach's second row is its speed too
      {3, 2, "5", CommitResult::Ignored},       // description column
      {3, 6, "5", CommitResult::Ignored},       // past the trim column
      {5, 3, "5", CommitResult::Ignored},       // past the last channel
      {0, 3, "5", CommitResult::Ignored},       // header
      {3, 4, "-1", CommitResult::Refused},
  };
  // Cases commit in order. Only the -1 raises a message.
  for (const auto& k : cases)
    EXPECT_EQ(CommitDataEdit(f.model, k.row, k.column, k.text), k.result) << k.text;
  const auto& r = f.model.RunData.Results;
  EXPECT_FLOAT_EQ(r[0].Amp1x[3], 0.42f);
  EXPECT_FLOAT_EQ(r[1].Phase1x[3], 123.0f);
  EXPECT_FLOAT_EQ(r[2].RPM, 1750.5f);
  EXPECT_FLOAT_EQ(r[0].RPM, 1650.0f);
  EXPECT_EQ(r[1].Amp1x[3], 0.0f) << "the refused -1 is not stored";
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0], "Invalid Value.\n(Value must be >= 0.) ");

  f.model.RunData.Results[0].Amp1x[3] = 3;
  // A text with no leading number commits as 0 and is stored, unlike the refused -1.
  EXPECT_EQ(CommitDataEdit(f.model, 3, 3, "abc"), CommitResult::Stored);
  EXPECT_EQ(f.model.RunData.Results[0].Amp1x[3], 0.0f) << "text that is no number stores 0";
}

TEST(DataGrid, LeadingNumberOfATypedText) {
  // The longest leading number is read. Spaces are skipped even between digits ("1 000"), a
  // dangling exponent is dropped ("4e"), and an overflowing value ("1e999") gives 0.
  const std::pair<std::string, double> cases[] = {
      {"12.5", 12.5}, {"  7", 7}, {"1 000", 1000}, {"3.5abc", 3.5}, {"abc", 0},
      {"", 0},        {"-2", -2}, {".5", 0.5},     {"1e3", 1000},   {"2E-1x", 0.2},
      {"4e", 4},      {"+8", 8},  {"-", 0},        {"1.2.3", 1.2},  {"1e999", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(GridEntryValue(text), value) << text;
}

TEST(DataGrid, EditorKeysMoveAndEnterWrapsToRowOne) {
  // Enter moves down one row and wraps from the last data row to row 1. With 5 rows, row 4 is the
  // last data row.
  EXPECT_EQ(RowAfterEnter(1, 5), 2);
  EXPECT_EQ(RowAfterEnter(4, 5), 1);
  struct Case {
    EditorKey key;
    int row;
    bool hide;
    int next;
  };
  // Up and Down at an edge return -1, meaning no move, instead of wrapping. Tab wraps like Enter,
  // Escape hides the editor without committing, and other keys do nothing.
  const Case cases[] = {{EditorKey::Enter, 2, false, 3}, {EditorKey::Enter, 4, false, 1},
                        {EditorKey::Tab, 4, false, 1},   {EditorKey::Up, 1, false, -1},
                        {EditorKey::Up, 3, false, 2},    {EditorKey::Down, 4, false, -1},
                        {EditorKey::Down, 2, false, 3},  {EditorKey::Escape, 2, true, -1},
                        {EditorKey::Other, 2, false, -1}};
  for (const auto& c : cases) {
    const auto a = DataEditorKey(c.key, c.row, 5);
    EXPECT_EQ(a.hideWithoutCommit, c.hide);
    EXPECT_EQ(a.row, c.next);
  }
}

TEST(DataGrid, RunoutCompensationShowsTheRemainingVector) {
  OperationsFixture f;
  auto& c = f.model.ProjectSetup.Channels;
  // Compensation subtracts the runout vector: initial 0.5 at 45 minus 0.5 at 45 leaves 0, and
  // trial 1.0 at 45 leaves 0.5 at 45.
  c.RunoutAmp[2] = 0.5;
  c.RunoutPhase[2] = 45;
  f.Record(0, 1800, 0.5f, 45);
  f.Record(1, 1800, 1.0f, 45);
  f.run.SetRunoutComp(true);
  auto g = SetupDataGrid(f.model);
  EXPECT_EQ(g.cells[3][3], " 0.00");
  EXPECT_EQ(g.cells[3][4], "0.5000");
  EXPECT_EQ(g.cells[4][4], "045");
  f.run.SetRunoutComp(false);
  // RefreshDataGrid rewrites the cells of the existing grid after the flag changes.
  RefreshDataGrid(f.model, g);
  EXPECT_EQ(g.cells[3][3], "0.5000");
}

}  // namespace
}  // namespace orvella::test
