/*
 * Overlays a QLineEdit on a QTableWidget cell so values are typed in place: a double click or a
 * key typed into the grid opens it. Leaving the cell, Enter, Tab, the arrows or a loss of focus
 * hand its text to the commit callback, with the row and column it was opened on. Only rows
 * 1..lastEditableRow in columns 1 and 2 open, narrowed further by the optional canEdit test.
 * Escape hides the editor without committing, and committing_ stops one commit from starting
 * another while the callback runs.
 */
#include "toolkit/ui/GridCellEditor.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

namespace orvella {

// Parenting to the grid ties this object's lifetime to the grid's.
GridCellEditor::GridCellEditor(QTableWidget* grid, QLineEdit* editor, int lastEditableRow,
                               Commit commit)
    : QObject(grid),
      grid_(grid),
      editor_(editor),
      lastEditableRow_(lastEditableRow),
      commit_(std::move(commit)) {
  // Inside the viewport the editor uses the same coordinates as visualItemRect, so it lands on the
  // cell.
  editor_->setParent(grid_->viewport());
  editor_->hide();
  grid_->installEventFilter(this);
  editor_->installEventFilter(this);
  QObject::connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
    if (CanEditCurrentCell())
      ShowCellEditor(grid_->currentItem() ? grid_->currentItem()->text() : QString());
  });
  // Leaving the cell commits what was typed into it.
  QObject::connect(grid_, &QTableWidget::currentCellChanged, this,
                   [this](int, int, int, int) { CommitCellEdit(); });
}

bool GridCellEditor::CanEditCurrentCell() const {
  const int row = grid_->currentRow(), column = grid_->currentColumn();
  return row >= 1 && row <= lastEditableRow_ && (column == 1 || column == 2) &&
         (!canEdit || canEdit(row, column));
}

void GridCellEditor::ShowCellEditor(const QString& text) {
  if (!CanEditCurrentCell()) return;
  // The row and column are kept so the commit goes to the opened cell even after the current cell
  // has moved on.
  editRow_ = grid_->currentRow();
  editColumn_ = grid_->currentColumn();
  const QRect cell = grid_->visualItemRect(grid_->item(editRow_, editColumn_));
  // Shrunk by one pixel at the right and bottom.
  editor_->setGeometry(cell.adjusted(0, 0, -1, -1));
  editor_->setText(text);
  // With the cursor at the end, further typing follows the character that opened the editor.
  editor_->setCursorPosition(static_cast<int>(text.size()));
  editor_->show();
  editor_->setFocus(Qt::OtherFocusReason);
}

void GridCellEditor::CommitCellEdit() {
  // Open counts, not shown: the editor stays open on a tab not shown now.
  if (editor_->isHidden() || loading || committing_) return;
  // commit_ may move the current cell or take the focus, both of which call back into this method;
  // the flag turns those calls away.
  committing_ = true;
  commit_(editRow_, editColumn_, editor_->text());
  editor_->hide();
  committing_ = false;
}

bool GridCellEditor::EditKeyCode(QTableWidget* grid, QLineEdit* editor, int key,
                                 Qt::KeyboardModifiers) {
  const int row = grid->currentRow();
  switch (key) {
    case Qt::Key_Escape:
      // Hiding before the focus moves means the following FocusOut finds the editor hidden and
      // commits nothing.
      editor->hide();
      grid->setFocus();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      // Moving the focus to the grid commits through the editor's FocusOut before any move.
      grid->setFocus();
      return true;
    case Qt::Key_Up:
      grid->setFocus();
      // Row 0 is never entered, and Down stops at the last row.
      if (row > 1) grid->setCurrentCell(row - 1, grid->currentColumn());
      return true;
    case Qt::Key_Down:
      grid->setFocus();
      if (row < grid->rowCount() - 1) grid->setCurrentCell(row + 1, grid->currentColumn());
      return true;
    default:
      return false;
  }
}

void GridCellEditor::MoveToNextCell(QTableWidget* grid) {
  const int row = grid->currentRow(), column = grid->currentColumn();
  // Moves right, then to column 1 of the next row, and wraps from the last cell to (1, 1); with
  // three columns, (2, 2) goes to (3, 1).
  if (column < grid->columnCount() - 1) {
    grid->setCurrentCell(row, column + 1);
  } else if (row < grid->rowCount() - 1) {
    grid->setCurrentCell(row + 1, 1);
  } else {
    grid->setCurrentCell(1, 1);
  }
}

bool GridCellEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const int code = key->key();
      const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Tab;
      if (EditKeyCode(grid_, editor_, code, key->modifiers())) {
        if (enter) MoveToNextCell(grid_);
        return true;  // the carriage return is swallowed
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Another window taking the activation (a message box) is not a commit.
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) CommitCellEdit();
    }
    // Keys not handled here pass on, so the line edit types them.
    return false;
  }
  if (watched == grid_ && event->type() == QEvent::KeyPress && !editor_->isVisible()) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // Tab and Ctrl or Alt chords keep their navigation and shortcut meanings.
    if (typed.size() == 1 && !tab &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && CanEditCurrentCell()) {
      // A printable character starts a fresh entry with it, while a space or a control character
      // such as Return opens the editor on the cell's current text.
      if (typed.at(0).unicode() > 32) {
        ShowCellEditor(typed);
      } else {
        ShowCellEditor(grid_->currentItem() ? grid_->currentItem()->text() : QString());
      }
      // The key is consumed so the grid does not act on it as well.
      return true;
    }
  }
  return false;
}

}  // namespace orvella
