/*
 * Shows the project's data grid in a table and edits one body cell at a time through a single line
 * edit, txtData, placed over that cell. SetupDataGrid builds the items from the layout made by
 * orvella::SetupDataGrid, RefreshDataGrid refills that layout, and ShowCells copies its texts into
 * the items. An edit is committed through CommitDataEdit when the current cell changes or
 * CommitEditor runs. The moving_ flag keeps the code's own cell moves from redirecting or
 * committing. No edit opens while acquisition is on.
 */
#include "mainwindow/ui/DataGridView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace orvella {

int GridPixels(const QWidget* w, int twips) {
  // The scale follows the font: a 13-pixel line keeps the plain size, a 26-pixel line doubles it,
  // and smaller fonts never scale below 1.
  const double scale = std::max(1.0, w->fontMetrics().height() / 13.0);
  return static_cast<int>(PixelsOfTwips(twips) * scale + 0.5);
}

namespace {
Qt::Alignment AlignmentOf(int code) {
  return code == kAlignRightCentre ? Qt::AlignRight | Qt::AlignVCenter
                                   : Qt::AlignLeft | Qt::AlignVCenter;
}

EditorKey EditorKeyOf(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return EditorKey::Enter;
    case Qt::Key_Tab:
      return EditorKey::Tab;
    case Qt::Key_Escape:
      return EditorKey::Escape;
    case Qt::Key_Up:
      return EditorKey::Up;
    case Qt::Key_Down:
      return EditorKey::Down;
    default:
      return EditorKey::Other;
  }
}
}  // namespace

DataGridView::DataGridView(Project& m, QWidget* parent) : QTableWidget(parent), m_(m) {
  setObjectName("gridData");
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setWordWrap(false);

  txtData_ = new QLineEdit(viewport());
  txtData_->setObjectName("txtData");
  txtData_->setFrame(false);
  txtData_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  txtData_->hide();
  txtData_->installEventFilter(this);

  connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    // Row 0 and the fixed columns hold headings, so a double click there opens nothing.
    if (m_.Run().AcquisitionOn() || row < 1 || column < kGridFixedColumns) return;
    setCurrentCell(row, column);
    OpenCellEditor(item(row, column) ? item(row, column)->text() : QString());
  });
  connect(this, &QTableWidget::currentCellChanged, this,
          [this](int row, int column, int previousRow, int previousColumn) {
            if (moving_) return;
            // The current cell stays in the body, as the fixed rows and
            // columns of the grid cannot take it.
            if ((row == 0 || column < kGridFixedColumns) && rowCount() > 1 &&
                columnCount() > kGridFixedColumns) {
              moving_ = true;
              // A click on (0, 0) moves the current cell to (1, kGridFixedColumns).
              setCurrentCell(std::max(row, 1), std::max(column, kGridFixedColumns));
              moving_ = false;
            }
            // Leaving a cell while the editor shows commits the editor's text to the cell that was
            // left, given by the previous row and column.
            if (EditorVisible() && previousRow >= 0 && previousColumn >= 0)
              CellLeft(previousRow, previousColumn);
          });
}

void DataGridView::SetupDataGrid() {
  HideEditor();
  layout_ = orvella::SetupDataGrid(m_);
  // moving_ stays set while the table is cleared and refilled, so the cell changes this causes
  // neither redirect nor commit.
  moving_ = true;
  clear();
  setRowCount(layout_.rows);
  setColumnCount(static_cast<int>(layout_.columns.size()));
  for (int c = 0; c < columnCount(); ++c)
    setColumnWidth(c, GridPixels(this, layout_.columns[static_cast<std::size_t>(c)].widthTwips));
  for (int r = 0; r < rowCount(); ++r) setRowHeight(r, GridPixels(this, kGridRowHeight));
  const QColor fixed = palette().color(QPalette::Button);
  for (int r = 0; r < rowCount(); ++r) {
    for (int c = 0; c < columnCount(); ++c) {
      auto* cell = new QTableWidgetItem;
      cell->setTextAlignment(AlignmentOf(layout_.columns[static_cast<std::size_t>(c)].alignment));
      if (r == 0 || c < kGridFixedColumns) {
        cell->setFlags(Qt::ItemIsEnabled);
        cell->setBackground(fixed);
      } else {
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      }
      setItem(r, c, cell);
    }
  }
  if (rowCount() > 1 && columnCount() > kGridFixedColumns) setCurrentCell(1, kGridFixedColumns);
  moving_ = false;
  ShowCells();
  // Texts of a larger font than the layout was made for widen their column.
  for (int c = 0; c < columnCount(); ++c)
    setColumnWidth(c, std::max(columnWidth(c), sizeHintForColumn(c)));
  txtData_->resize(GridPixels(this, kEditorWidth), GridPixels(this, kGridRowHeight));
}

void DataGridView::RefreshDataGrid() {
  orvella::RefreshDataGrid(m_, layout_);
  ShowCells();
}

void DataGridView::ShowCells() {
  // Rows beyond the layout's count are skipped, but columns are not, so each layout row needs a
  // cell for every table column.
  for (int r = 0; r < rowCount() && r < layout_.rows; ++r)
    for (int c = 0; c < columnCount(); ++c)
      if (auto* cell = item(r, c))
        cell->setText(QString::fromStdString(
            layout_.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
}

QSize DataGridView::LayoutSize() const {
  return {GridPixels(this, layout_.widthTwips), GridPixels(this, layout_.heightTwips)};
}

bool DataGridView::EditorVisible() const {
  return !txtData_->isHidden();
}

void DataGridView::OpenCellEditor(const QString& text) {
  const int row = currentRow(), column = currentColumn();
  if (m_.Run().AcquisitionOn() || row < 1 || column < kGridFixedColumns) return;
  const QRect cell = visualRect(model()->index(row, column));
  const int inset = 1;  // 8 twips
  txtData_->setGeometry(cell.left(), cell.top(), cell.width() - inset, cell.height() - inset);
  txtData_->setText(text);
  // The cursor goes to the end, so typing after a first key continues the text that key started.
  txtData_->setCursorPosition(static_cast<int>(text.size()));
  txtData_->show();
  txtData_->setFocus();
}

void DataGridView::CommitEditor() {
  if (EditorVisible()) CellLeft(currentRow(), currentColumn());
}

void DataGridView::HideEditor() {
  txtData_->hide();
}

void DataGridView::CellLeft(int row, int column) {
  // The editor hides whatever the result; only a stored value refills the grid and calls
  // valueStored_.
  const auto result = CommitDataEdit(m_, row, column, txtData_->text().toStdString());
  HideEditor();
  if (result != CommitResult::Stored) return;
  RefreshDataGrid();
  if (valueStored_) valueStored_();
}

void DataGridView::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    if (m_.Run().AcquisitionOn()) return;  // editing is refused silently while acquiring
    const char16_t code = text.at(0).unicode();
    // A printable character starts a new text with itself. Space and control characters (code 32
    // or less, such as Backspace's 8) open the editor on the cell's current text.
    if (code > 32) {
      OpenCellEditor(text.left(1));
    } else {
      const auto* cell = currentItem();
      OpenCellEditor(cell ? cell->text() : QString());
    }
    return;
  }
  QTableWidget::keyPressEvent(event);
}

bool DataGridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != txtData_ || event->type() != QEvent::KeyPress)
    return QTableWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const EditorKey k = EditorKeyOf(key->key());
  // Any other key goes on to the line edit, so typing and the left and right keys work inside it.
  if (k == EditorKey::Other) return false;
  const auto action = DataEditorKey(k, currentRow(), rowCount());
  setFocus();
  // DataEditorKey decides: hide without commit, or move to action.row, which commits through
  // currentCellChanged. With neither, the editor stays as it is.
  if (action.hideWithoutCommit) {
    HideEditor();
  } else if (action.row >= 0) {
    setCurrentCell(action.row, currentColumn());  // leaving the cell commits
  }
  return true;  // the key itself is swallowed
}

}  // namespace orvella
