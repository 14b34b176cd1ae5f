// In-place editing of a grid cell with a text box laid over the cell: the box
// opens on a double-click or a typed character, Enter and Tab move on to the
// next cell, Up and Down change rows, Escape cancels, and the value is
// committed when the box loses the focus or the grid leaves the cell.
// Row 0 and column 0 are the grid's fixed header row and column.
#pragma once

#include <QObject>
#include <functional>

class QLineEdit;
class QTableWidget;

namespace orvella {

class GridCellEditor : public QObject {
 public:
  // commit(row, column, text) stores the value; it runs with the editor
  // still showing and the editor is hidden afterwards.
  using Commit = std::function<void(int row, int column, const QString& text)>;

  // lastEditableRow: rows below it (a result row) never open the editor.
  GridCellEditor(QTableWidget* grid, QLineEdit* editor, int lastEditableRow, Commit commit);

  // Opens the editor over the current cell with text, the caret at its end.
  void ShowCellEditor(const QString& text);
  void CommitCellEdit();
  // The navigation keys of the editor; returns true when it handled the key.
  // Enter and Tab then move on to the next cell (MoveToNextCell).
  static bool EditKeyCode(QTableWidget* grid, QLineEdit* editor, int key,
                          Qt::KeyboardModifiers shift);
  static void MoveToNextCell(QTableWidget* grid);

  // Suppresses commits while the owning window is being built.
  bool loading = false;
  // When set, a further condition on the cells that may be edited (a column
  // that is read-only in one mode of the owning window).
  std::function<bool(int row, int column)> canEdit;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool CanEditCurrentCell() const;

  QTableWidget* grid_;
  QLineEdit* editor_;
  int lastEditableRow_;
  Commit commit_;
  int editRow_ = -1, editColumn_ = -1;
  bool committing_ = false;
};

}  // namespace orvella
