/*
 * Lays out and fills the main window's data grid and turns its edits back into run results. Each
 * used channel takes two rows under a header row, the first for amplitude (speed for a tachometer)
 * and the second for phase, and after the fixed name columns comes one column per run slot:
 * initial, a trial per plane, then trim. SetupDataGrid builds the layout and fills it through
 * RefreshDataGrid; CommitDataEdit maps a cell back to a channel and slot.
 */
#include "mainwindow/core/DataGrid.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "balance/Runout.h"
#include "mainwindow/core/StepRules.h"
#include "model/Units.h"

namespace orvella {

std::vector<int> GridChannels(const Project& m) {
  std::vector<int> channels;
  for (int ch = 1; ch <= kChannels; ++ch)
    if (m.ProjectSetup.Channels.ChannelType[ch] != kUnused) channels.push_back(ch);
  return channels;
}

int ChannelOfRow(const Project& m, int row) {
  if (row < 1) return 0;
  const auto channels = GridChannels(m);
  // Rows 1 and 2 belong to the first used channel, rows 3 and 4 to the second: row 4 gives j = 2.
  // The header row and rows past the last channel give 0.
  const std::size_t j = static_cast<std::size_t>((row + 1) / 2);
  return j <= channels.size() ? channels[j - 1] : 0;
}

DataGridLayout SetupDataGrid(const Project& m) {
  DataGridLayout g;
  const int planes = PlanesOf(m);
  g.columns = {{500, kAlignLeftCentre}, {1500, kAlignLeftCentre}, {1500, kAlignLeftCentre}};
  // Slots 0 to planes + 1: with 2 planes, Initial, Trial 01, Trial 02 and Trim make four run
  // columns.
  for (int slot = 0; slot <= planes + 1; ++slot) g.columns.push_back({1000, kAlignRightCentre});
  const auto channels = GridChannels(m);
  g.rows = 1 + 2 * static_cast<int>(channels.size());
  g.cells.assign(g.rows, std::vector<std::string>(g.columns.size()));

  auto& header = g.cells[0];
  header[0] = "Chnl";
  header[1] = "Instrument Name";
  header[2] = "Description";
  header[3] = "Initial";
  for (int i = 1; i <= planes; ++i) header[3 + i] = "Trial " + FormatPattern(i, "##");
  // With 2 planes Trim lands in column 6, after Initial at 3 and the trials at 4 and 5.
  header[planes + 4] = "Trim";

  const auto& c = m.ProjectSetup.Channels;
  for (std::size_t j = 1; j <= channels.size(); ++j) {
    const int ch = channels[j - 1];
    auto& first = g.cells[2 * j - 1];
    auto& second = g.cells[2 * j];
    first[0] = FormatStr(ch);
    first[1] = c.ChannelName[ch].trimmed();
    if (c.ChannelType[ch] == kTach) {
      first[2] = "(" + UnitLabel(m, ch) + ")";
      second[2] = "--";
    } else {
      first[2] = "1x Amp (" + UnitLabel(m, ch) + ")";
      second[2] = "1x Phs (\u00B0)";
    }
  }
  for (const auto& col : g.columns) g.widthTwips += col.widthTwips;
  g.widthTwips += 120;
  g.heightTwips = g.rows * kGridRowHeight + 120;
  RefreshDataGrid(m, g);
  return g;
}

void RefreshDataGrid(const Project& m, DataGridLayout& g) {
  const auto channels = GridChannels(m);
  const int runColumns = static_cast<int>(g.columns.size()) - kGridFixedColumns;
  // The bounds keep within both the channel list and the rows the layout has, so a grid built for
  // another channel set is filled only as far as it reaches.
  for (std::size_t j = 1; j <= channels.size() && 2 * j < g.cells.size(); ++j) {
    const int ch = channels[j - 1];
    for (int slot = 0; slot < runColumns && slot < kRunSlots; ++slot) {
      const auto& result = m.RunData.Results[slot];
      auto& first = g.cells[2 * j - 1][kGridFixedColumns + slot];
      auto& second = g.cells[2 * j][kGridFixedColumns + slot];
      if (m.ProjectSetup.Channels.ChannelType[ch] == kTach) {
        first = FormatPattern(result.RPM, "####0.0");
        second.clear();
      } else {
        // Copies are compensated, so the stored results stay as measured.
        float amp = result.Amp1x[ch];
        float phase = result.Phase1x[ch];
        CompensateRunout(m, ch, amp, phase);
        first = FormatMagnitude(amp);
        second = FormatPattern(phase, "000");
      }
    }
  }
}

// Reads the leading number of a cell's text with blanks between digits dropped, so "1 2.5" reads
// 12.5; a D exponent counts as E. Text without a digit, or a non-finite value, gives 0.
double GridEntryValue(const std::string& text) {
  // The digits of the leading number with the blanks between them dropped.
  std::string s;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
      ++i;
  };
  const auto digits = [&] {
    bool any = false;
    for (skipBlanks(); i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
         skipBlanks()) {
      s += text[i++];
      any = true;
    }
    return any;
  };
  skipBlanks();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) s += text[i++];
  bool mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    s += text[i++];
    mantissa = digits() || mantissa;
  }
  if (!mantissa) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool any = false;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      exponent += text[j++];
      any = true;
    }
    // An exponent marker without digits is dropped: "3e" reads 3.
    if (any) s += exponent;
  }
  const double v = std::strtod(s.c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
}

CommitResult CommitDataEdit(Project& m, int row, int column, const std::string& text) {
  const double v = GridEntryValue(text);
  // Negatives are refused before the cell is located; unreadable text passes as 0.
  if (v < 0) {
    m.ui().ShowMessage("Invalid Value.\n(Value must be >= 0.) ");
    return CommitResult::Refused;
  }
  const int ch = ChannelOfRow(m, row);
  const int slot = column - kGridFixedColumns;
  // The header row, rows past the channels, the fixed columns and slots above planes + 1 change
  // nothing.
  if (ch == 0 || slot < 0 || slot > PlanesOf(m) + 1) return CommitResult::Ignored;
  auto& result = m.RunData.Results[slot];
  const auto value = static_cast<Single>(v);
  // A tachometer's speed goes to both the result and the run's stamp; for other channels even rows
  // hold phase and odd rows amplitude.
  if (m.ProjectSetup.Channels.ChannelType[ch] == kTach) {
    result.RPM = value;
    m.RunData.Stamps[slot].RPM = value;
  } else if (row % 2 == 0) {
    result.Phase1x[ch] = value;
  } else {
    result.Amp1x[ch] = value;
  }
  return CommitResult::Stored;
}

int RowAfterEnter(int row, int rowCount) {
  // Enter wraps from the last row back to row 1, past the header: with 5 rows, row 4 goes to 1.
  return row >= rowCount - 1 ? 1 : row + 1;
}

EditorKeyAction DataEditorKey(EditorKey key, int row, int rowCount) {
  EditorKeyAction a;
  switch (key) {
    case EditorKey::Escape:
      a.hideWithoutCommit = true;
      break;
    case EditorKey::Up:
      // Up and Down stay within rows 1 to rowCount - 1 and set no row at the edges.
      if (row > 1) a.row = row - 1;
      break;
    case EditorKey::Down:
      if (row < rowCount - 1) a.row = row + 1;
      break;
    case EditorKey::Enter:
    case EditorKey::Tab:
      a.row = RowAfterEnter(row, rowCount);
      break;
    case EditorKey::Other:
      break;
  }
  return a;
}

}  // namespace orvella
