// gridData, the vibration data grid, with its in-place editor txtData. The
// layout, the cell texts and the rules for a typed value come from the core
// (DataGrid.h); this class only shows them and handles the mouse and keys.
#pragma once

#include <QTableWidget>
#include <functional>

#include "mainwindow/core/DataGrid.h"
#include "model/Project.h"

class QLineEdit;

namespace orvella {

// 15 twips per pixel at 96 dpi.
constexpr int PixelsOfTwips(int twips) {
  return (twips + 7) / 15;
}
// Grid geometry was laid out in twips for an 8-point system font with
// 13-pixel lines; with a larger font the cells grow in proportion so their
// texts still fit.
int GridPixels(const QWidget* w, int twips);

class DataGridView : public QTableWidget {
 public:
  DataGridView(Project& m, QWidget* parent);

  // SetupDataGrid: columns, rows, widths, alignments, fixed texts and body.
  void SetupDataGrid();
  // RefreshDataGrid: every body cell from RunData.
  void RefreshDataGrid();
  QLineEdit* txtData() const { return txtData_; }
  // Called after a typed value went into the run data.
  void SetValueStored(std::function<void()> stored) { valueStored_ = std::move(stored); }
  bool EditorVisible() const;
  // Commits a value typed into the open editor, as leaving its cell does
  // (the window closes or another project opens).
  void CommitEditor();
  // The size the grid needs to show every cell, in pixels.
  QSize LayoutSize() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OpenCellEditor(const QString& text);
  void HideEditor();
  void CellLeft(int row, int column);
  void ShowCells();

  Project& m_;
  DataGridLayout layout_;
  QLineEdit* txtData_;
  bool moving_ = false;
  std::function<void()> valueStored_;
};

}  // namespace orvella
