// The Input Channels tab of frmConfig: the channel grid and the tach grid,
// their in-place editors (txtEdit, cmbIType, cmbIntegration, cmbFSV,
// txtTach), the toggles and the Edit.. menu.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "config/ui/ConfigPictures.h"
#include "config/ui/frmConfig.h"

namespace orvella {

namespace {

// Column widths are given in twips and turned into pixels at 15 twips per pixel, the usual 1440
// per inch at 96 pixels per inch, before ColumnPixels scales them.
constexpr int kTwipsPerPixel = 15;

// Converts through UTF-8, as QString::fromStdString does.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The grid starts with no rows. It has no row header, fixed column widths and no wrapping, and
// draws its cells through a PictureDelegate that the grid owns.
QTableWidget* MakeGrid(const char* name, int columns) {
  auto* g = new QTableWidget(0, columns);
  g->setObjectName(name);
  g->verticalHeader()->hide();
  // Qt's own cell editors stay off, so every edit goes through the editors that the click handlers
  // lay over a cell.
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  g->horizontalHeader()->setHighlightSections(false);
  g->setItemDelegate(new PictureDelegate(g));
  g->setWordWrap(false);
  return g;
}

// Column widths are given in twips for the dialog font of the original
// layout; a larger desktop font widens them in proportion so the longest
// type name fits its column, and no column is narrower than its caption.
int ColumnPixels(const QTableWidget* g, int twips, const char* caption) {
  const QFontMetrics fm(g->font());
  // The scale never drops below 1, so a smaller font never narrows a column. If "Displacement"
  // measures 108 pixels, the scale is (108 + 12) / 80 = 1.5.
  const double scale = std::max(1.0, (fm.horizontalAdvance("Displacement") + 12) / 80.0);
  const int captionWidth = fm.horizontalAdvance(QString(caption).trimmed()) + 10;
  // twips / kTwipsPerPixel is integer division and truncates before the scale applies. With a
  // scale of 1.5, 1210 twips gives 80 and then 120 pixels, unless the caption plus 10 is wider, in
  // which case the caption width wins.
  return std::max(static_cast<int>(twips / kTwipsPerPixel * scale), captionWidth);
}

// The grid's full width and height, so it needs no scroll bars.
void FitGrid(QTableWidget* g) {
  // The frame counts on both sides. The height also includes the header, and hidden columns add
  // nothing to the width.
  int w = 2 * g->frameWidth(), h = 2 * g->frameWidth() + g->horizontalHeader()->height();
  for (int c = 0; c < g->columnCount(); ++c)
    if (!g->isColumnHidden(c)) w += g->columnWidth(c);
  for (int r = 0; r < g->rowCount(); ++r) h += g->rowHeight(r);
  // A fixed size does not follow later changes, so call this again after the row count, row
  // heights or visible columns change.
  g->setFixedSize(w, h);
}

// Creates an item when the cell has none and hands it to the grid. Callers can then always set
// text or ask for the cell's rectangle.
QTableWidgetItem* CellAt(QTableWidget* g, int row, int column) {
  QTableWidgetItem* item = g->item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    g->setItem(row, column, item);
  }
  return item;
}

}  // namespace

QWidget* frmConfig::BuildChannelsTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);

  auto* frameIChnl = new QGroupBox("Input Channels");
  frameIChnl->setObjectName("frameIChnl");
  gridCHNL_ = MakeGrid("gridCHNL", kChannelColumns);
  // Contiguous selection lets one Toggle click act on a block of rows.
  gridCHNL_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  gridCHNL_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gridCHNL_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gridCHNL_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter turns Enter and Tab on this grid into MoveToNextCell.
  gridCHNL_->installEventFilter(this);
  connect(gridCHNL_, &QTableWidget::cellClicked, this, &frmConfig::gridCHNL_Click);
  connect(gridCHNL_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Paste is enabled again each time the menu opens, from whether the session holds a copied
    // channel.
    mnuPasteChannel_->setEnabled(session_.CanPaste());
    mnuEdit_->popup(gridCHNL_->viewport()->mapToGlobal(at));
  });
  (new QVBoxLayout(frameIChnl))->addWidget(gridCHNL_, 0, Qt::AlignLeft | Qt::AlignTop);

  auto* frameTach = new QGroupBox("Tach Channel Setup");
  frameTach->setObjectName("frameTach");
  gridTach_ = MakeGrid("gridTach", kTachColumns);
  // The tach grid always has one row, and its columns are sized once here. The channel grid gets
  // its rows and widths later, in SetupChannelGrid, because they depend on the hardware.
  gridTach_->setRowCount(1);
  gridTach_->setSelectionMode(QAbstractItemView::SingleSelection);
  gridTach_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gridTach_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int c = 0; c < kTachColumns; ++c) {
    gridTach_->setHorizontalHeaderItem(c, new QTableWidgetItem(TachColumnHeaders[c]));
    gridTach_->setColumnWidth(c, ColumnPixels(gridTach_, TachColumnTwips(c), TachColumnHeaders[c]));
  }
  gridTach_->setRowHeight(0, 24);
  FitGrid(gridTach_);
  connect(gridTach_, &QTableWidget::cellClicked, this,
          [this](int, int column) { gridTach_Click(column); });
  (new QVBoxLayout(frameTach))->addWidget(gridTach_, 0, Qt::AlignLeft | Qt::AlignTop);

  layout->addWidget(frameIChnl);
  layout->addWidget(frameTach, 0, Qt::AlignLeft);
  layout->addStretch();

  // The editors are children of the viewport, so visualItemRect gives their geometry directly in
  // the parent's coordinates.
  txtEdit_ = new QLineEdit(gridCHNL_->viewport());
  txtEdit_->setObjectName("txtEdit");
  txtTach_ = new QLineEdit(gridTach_->viewport());
  txtTach_->setObjectName("txtTach");
  for (QLineEdit* e : {txtEdit_, txtTach_}) {
    e->hide();
    // Each editor stays hidden until a click shows it. The filter gives it key handling and
    // commits it when it loses the focus.
    e->installEventFilter(this);
  }
  return page;
}

void frmConfig::SetupChannelGrid() {
  // The rows and columns are about to change, so an open editor is dropped without committing; its
  // row might no longer exist.
  CancelEditor();
  const int hw = session_.Analyzer.Hardware;
  gridCHNL_->setRowCount(session_.ChannelCount());
  for (int c = 0; c < kChannelColumns; ++c) {
    gridCHNL_->setHorizontalHeaderItem(c, new QTableWidgetItem(ChannelColumnHeaders[c]));
    const int twips = ChannelColumnTwips(c, hw);
    // A column whose width for this hardware is 0 is hidden, not removed, so column indices stay
    // the same for every hardware.
    gridCHNL_->setColumnHidden(c, twips == 0);
    if (twips > 0)
      gridCHNL_->setColumnWidth(c, ColumnPixels(gridCHNL_, twips, ChannelColumnHeaders[c]));
  }
  for (int r = 0; r < gridCHNL_->rowCount(); ++r) gridCHNL_->setRowHeight(r, 22);
  RefreshChannelGrid();
  // Row heights and contents are set before FitGrid, which sums the current row heights.
  FitGrid(gridCHNL_);
  RefreshTachGrid();
}

void frmConfig::RefreshChannelGrid() {
  for (int r = 0; r < gridCHNL_->rowCount(); ++r) {
    // Grid rows count from 0 and session channels from 1, so row 0 is channel 1.
    const int ch = r + 1;
    for (int c = 0; c < kChannelColumns; ++c) {
      QTableWidgetItem* item = CellAt(gridCHNL_, r, c);
      item->setText(Q(session_.CellText(ch, c)));
      item->setTextAlignment(ChannelColumnCentred(c) ? Qt::AlignCenter
                                                     : Qt::AlignRight | Qt::AlignVCenter);
      SetCellPicture(item, session_.CellPictureOf(ch, c));
      if (c == kColNumber) {
        // Enabled only: the cell is neither selectable nor editable.
        item->setFlags(Qt::ItemIsEnabled);  // the fixed first column
        item->setBackground(palette().button());
      }
    }
  }
}

void frmConfig::RefreshTachGrid() {
  for (int c = 0; c < kTachColumns; ++c) {
    QTableWidgetItem* item = CellAt(gridTach_, 0, c);
    item->setText(Q(session_.TachCellText(c)));
    item->setTextAlignment(TachColumnCentred(c) ? Qt::AlignCenter
                                                : Qt::AlignRight | Qt::AlignVCenter);
    SetCellPicture(item, session_.TachPicture(c));
  }
}

void frmConfig::AfterChannelChange() {
  RefreshChannelGrid();
  RefreshTachGrid();
}

int frmConfig::CurrentChannel() const {
  const int row = gridCHNL_->currentRow();
  // With no current row (-1) the menu commands act on channel 1.
  return row < 0 ? 1 : row + 1;
}

void frmConfig::ShowEditorOver(QWidget* editor, QTableWidget* grid, int row, int column) {
  const QRect cell = grid->visualItemRect(CellAt(grid, row, column));
  editor->setGeometry(cell);
  editor->show();
  editor->raise();
  editor->setFocus(Qt::OtherFocusReason);
  // Selecting all means typing replaces the old value.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
}

// A focused widget that hides passes the focus on, and a grid takes that as
// Tab: its current cell would move one column, and Fill Down and Fill Up
// would act on the wrong column. The grid takes the focus first.
void frmConfig::HideEditor(QWidget* editor, QTableWidget* grid) {
  if (editor == nullptr) return;
  if (editor->hasFocus()) grid->setFocus(Qt::OtherFocusReason);
  editor->hide();
}

void frmConfig::gridCHNL_Click(int row, int column) {
  // Any open edit is committed first, before editRow_ and editColumn_ are overwritten.
  CommitEditor();
  const int ch = row + 1;
  // editRow_ holds the channel number, one more than the grid row.
  editRow_ = ch, editColumn_ = column;
  switch (session_.EditorFor(ch, column)) {
    case CellEditor::Text:
      editing_ = Editing::Channel;
      txtEdit_->setText(CellAt(gridCHNL_, row, column)->text());
      ShowEditorOver(txtEdit_, gridCHNL_, row, column);
      break;
    case CellEditor::TypeList:
    case CellEditor::IntegrationList:
    case CellEditor::RangeList: {
      const auto editor = session_.EditorFor(ch, column);
      std::vector<std::string> items = editor == CellEditor::TypeList ? session_.TypeList()
                                       : editor == CellEditor::IntegrationList
                                           ? session_.IntegrationList(ch)
                                           : session_.RangeTexts();
      // A fresh drop-down is built for each click, and deleting the old one also drops its
      // connection. The object name shows which list is open.
      delete list_;
      list_ = new QComboBox(gridCHNL_->viewport());
      list_->setObjectName(editor == CellEditor::TypeList          ? "cmbIType"
                           : editor == CellEditor::IntegrationList ? "cmbIntegration"
                                                                   : "cmbFSV");
      for (const auto& s : items) list_->addItem(Q(s));
      list_->setCurrentIndex(session_.ListIndex(ch, column));
      // activated fires only on a user choice, so setting the preset index above does not commit.
      connect(list_, &QComboBox::activated, this, &frmConfig::cmbList_Click);
      editing_ = Editing::List;
      ShowEditorOver(list_, gridCHNL_, row, column);
      list_->showPopup();
      break;
    }
    case CellEditor::Toggle: {
      // Acts on the selected rows plus the clicked row, sorted and without duplicates. For
      // example, a selection of rows 2 to 4 with a click on row 6 toggles channels 3, 4, 5 and 7.
      std::set<int> rows;
      for (const auto& range : gridCHNL_->selectedRanges())
        for (int r = range.topRow(); r <= range.bottomRow(); ++r) rows.insert(r + 1);
      rows.insert(ch);
      session_.Toggle({rows.begin(), rows.end()}, column);
      AfterChannelChange();
      break;
    }
    default:
      break;
  }
}

void frmConfig::cmbList_Click(int index) {
  // Ignores an activation once the list edit has ended, for example after CommitEditor has cleared
  // editing_.
  if (editing_ != Editing::List || list_ == nullptr) return;
  editing_ = Editing::None;
  HideEditor(list_, gridCHNL_);
  session_.CommitList(editRow_, editColumn_, index);
  AfterChannelChange();
}

void frmConfig::gridTach_Click(int column) {
  CommitEditor();
  // Editable columns get the text editor, and the rotation and slope columns flip on a click.
  // Other columns do nothing.
  if (session_.TachEditable(column)) {
    editing_ = Editing::Tach;
    editColumn_ = column;
    txtTach_->setText(CellAt(gridTach_, 0, column)->text());
    ShowEditorOver(txtTach_, gridTach_, 0, column);
  } else if (column == kTachRotation || column == kTachSlope) {
    session_.ToggleTach(column);
    RefreshTachGrid();
  }
}

void frmConfig::CommitEditor() {
  const Editing was = editing_;
  editing_ = Editing::None;  // a message box taking the focus must not commit again
  switch (was) {
    case Editing::Channel:
      HideEditor(txtEdit_, gridCHNL_);
      session_.CommitText(editRow_, editColumn_, txtEdit_->text().toStdString());
      AfterChannelChange();
      break;
    case Editing::Tach:
      HideEditor(txtTach_, gridTach_);
      session_.CommitTach(editColumn_, txtTach_->text().toStdString());
      RefreshTachGrid();
      break;
    case Editing::Cutoff:
      HideEditor(txtINT_, gridINT_);
      txtINT_LostFocus();
      break;
    // A drop-down commits only through cmbList_Click; here it is hidden and nothing changes.
    case Editing::List:
      HideEditor(list_, gridCHNL_);
      break;
    default:
      break;
  }
}

// Hides every editor, whichever one was open, and commits nothing. HideEditor skips a list_ that
// was never built.
void frmConfig::CancelEditor() {
  editing_ = Editing::None;
  HideEditor(txtEdit_, gridCHNL_);
  HideEditor(list_, gridCHNL_);
  HideEditor(txtTach_, gridTach_);
  HideEditor(txtINT_, gridINT_);
}

// Moves one visible column to the right. Past the last column it wraps to column 1 of the next
// row, and past the last row it wraps to row 0. With 8 columns, (2, 7) becomes (3, 1).
void frmConfig::MoveToNextCell() {
  int row = gridCHNL_->currentRow(), column = gridCHNL_->currentColumn();
  do {
    if (++column >= kChannelColumns) {
      column = 1;
      if (++row >= gridCHNL_->rowCount()) row = 0;
    }
  } while (gridCHNL_->isColumnHidden(column));
  gridCHNL_->setCurrentCell(row, column);
}

bool frmConfig::HandleEditorKey(QKeyEvent* event) {
  auto* editor = qobject_cast<QLineEdit*>(focusWidget());
  switch (EditKeyCode(event->key(), event->modifiers())) {
    case EditKey::Commit: {
      // The grid is chosen before CommitEditor, which resets editing_ to None.
      QTableWidget* grid = editing_ == Editing::Tach     ? gridTach_
                           : editing_ == Editing::Cutoff ? gridINT_
                                                         : gridCHNL_;
      CommitEditor();
      grid->setFocus();
      return true;
    }
    case EditKey::Cancel: {
      QTableWidget* grid = editing_ == Editing::Tach     ? gridTach_
                           : editing_ == Editing::Cutoff ? gridINT_
                                                         : gridCHNL_;
      CancelEditor();
      grid->setFocus();
      return true;
    }
    case EditKey::CommitUp:
    case EditKey::CommitDown: {
      const bool channel = editing_ == Editing::Channel;
      CommitEditor();
      if (channel) {
        const int row =
            editRow_ - 1 + (EditKeyCode(event->key(), {}) == EditKey::CommitUp ? -1 : 1);
        if (row >= 0 && row < gridCHNL_->rowCount()) gridCHNL_->setCurrentCell(row, editColumn_);
        gridCHNL_->setFocus();
      }
      return true;
    }
    case EditKey::DecimalPoint:
      // The key is swallowed even when no line edit has the focus.
      if (editor) editor->insert(".");
      return true;
    default:
      // Any other key goes on to the editor as usual.
      return false;
  }
}

bool frmConfig::eventFilter(QObject* watched, QEvent* event) {
  const bool inlineEditor = watched == txtEdit_ || watched == txtTach_ || watched == txtINT_;
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Every key press in an inline editor goes through HandleEditorKey; the keys it does not
    // handle still reach the editor.
    if (inlineEditor) return HandleEditorKey(key);
    if (watched == txtOverload_ && enter) {
      focusNextChild();  // Enter acts as Tab; leaving validates
      return true;
    }
    // Enter and Tab on the channel grid move the current cell instead of moving the focus.
    if (watched == gridCHNL_ && (enter || key->key() == Qt::Key_Tab)) {
      MoveToNextCell();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut) {
    // A message box or a popup taking the focus is not leaving the field.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (inlineEditor) CommitEditor();
      if (watched == txtOverload_) txtOverload_LostFocus();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmConfig::mnuSetDefaults_Click() {
  // Each menu command first commits the open edit, so the session acts on current values.
  CommitEditor();
  session_.SetDefaults(CurrentChannel());
  AfterChannelChange();
}

void frmConfig::mnuCopyChannel_Click() {
  CommitEditor();
  session_.CopyChannel(CurrentChannel());
  // Enabled at once; the context menu also checks again each time it opens.
  mnuPasteChannel_->setEnabled(true);
}

void frmConfig::mnuPasteChannel_Click() {
  CommitEditor();
  session_.PasteChannel(CurrentChannel());
  AfterChannelChange();
}

void frmConfig::mnuFillDown_Click() {
  CommitEditor();
  // The grid's current column stays right after an edit because HideEditor gives the grid the
  // focus before hiding.
  session_.FillDown(CurrentChannel(), gridCHNL_->currentColumn());
  AfterChannelChange();
}

void frmConfig::mnuFillUp_Click() {
  CommitEditor();
  session_.FillUp(CurrentChannel(), gridCHNL_->currentColumn());
  AfterChannelChange();
}

}  // namespace orvella
