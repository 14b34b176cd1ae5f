// The vibration data grid: its layout (one column per run, two rows per
// channel that is not Unused), the texts of its cells and the rules for a
// value typed into a cell.
//
// Rows: 0 is the header; channel j (counting the channels that are not
// Unused, the Tach included) has rows 2j-1 (amplitude, or speed for the
// Tach) and 2j (phase). Columns: 0 channel number, 1 name, 2 description,
// then one per run slot: 3 initial run, 3+i trial run i, P+4 trim run.
#pragma once

#include <string>
#include <vector>

#include "model/Project.h"

namespace orvella {

// Alignment codes of the grid: 1 left-centred, 7 right-centred.
constexpr int kAlignLeftCentre = 1;
constexpr int kAlignRightCentre = 7;
constexpr int kGridRowHeight = 345;  // twips
constexpr int kGridFixedColumns = 3;
constexpr int kEditorWidth = 1000;  // txtData, twips

struct GridColumn {
  int widthTwips = 0;
  int alignment = kAlignLeftCentre;
};

struct DataGridLayout {
  std::vector<GridColumn> columns;
  int rows = 1;
  // cells[row][column]
  std::vector<std::vector<std::string>> cells;
  int widthTwips = 0;   // sum of the column widths + 120
  int heightTwips = 0;  // sum of the row heights + 120
};

// The channels that have rows, in channel order.
std::vector<int> GridChannels(const Project& m);
// The channel of a body row, 0 for the header or a row past the end.
int ChannelOfRow(const Project& m, int row);

// SetupDataGrid: the layout with the fixed texts and the body filled.
DataGridLayout SetupDataGrid(const Project& m);
// RefreshDataGrid: rewrites every body cell from RunData.
void RefreshDataGrid(const Project& m, DataGridLayout& grid);

// The leading number of a text, 0 when there is none (blanks are skipped).
double GridEntryValue(const std::string& text);

enum class CommitResult {
  Refused,  // a negative value: the message was shown, nothing stored
  Stored,   // the value is in RunData; refresh the grid
  Ignored,  // no channel or no run column there
};
// CommitDataEdit: the text typed into the cell at (row, column).
CommitResult CommitDataEdit(Project& m, int row, int column, const std::string& text);

// The row Enter moves to: the next one, or row 1 from the last.
int RowAfterEnter(int row, int rowCount);

// Keys of the cell editor.
enum class EditorKey { Enter, Tab, Escape, Up, Down, Other };
struct EditorKeyAction {
  bool hideWithoutCommit = false;  // Escape
  int row = -1;                    // the grid's new current row (commits), -1: stays
};
EditorKeyAction DataEditorKey(EditorKey key, int row, int rowCount);

}  // namespace orvella
