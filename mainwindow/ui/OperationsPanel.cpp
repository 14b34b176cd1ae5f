/*
 * Builds the panel of balance operations. It holds a two-column, read-only grid of numbered steps,
 * with a title above it and a hidden trial-weights note below it, beside a column of command
 * buttons. ShowRows fills the grid, MarkRow highlights the current step, ShowTrialWeights shows or
 * hides the note, and ShowStoredMode colours the stored-coefficients button. Sizes go through
 * GridPixels, so the grid grows with the system font.
 */
#include "mainwindow/ui/OperationsPanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "mainwindow/ui/DataGridView.h"

namespace orvella {

OperationsPanel::OperationsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("operationsPanel");
  GridOPS_ = new QTableWidget(this);
  GridOPS_->setObjectName("GridOPS");
  GridOPS_->setToolTip("Balance Operations");
  GridOPS_->horizontalHeader()->hide();
  GridOPS_->verticalHeader()->hide();
  // Editing, selection and focus are all turned off, so the grid only displays steps and MarkRow's
  // colour is its only highlight.
  GridOPS_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridOPS_->setSelectionMode(QAbstractItemView::NoSelection);
  GridOPS_->setFocusPolicy(Qt::NoFocus);
  GridOPS_->setColumnCount(2);
  // The width is the two columns' twips converted by GridPixels, plus a fixed 22 pixels.
  GridOPS_->setFixedWidth(GridPixels(GridOPS_, kOpsNumberWidth + kOpsCaptionWidth) + 22);
  auto* opsTitle = new QLabel("Balance Operations", this);
  lblTrialWeights_ = new QLabel(this);
  lblTrialWeights_->setObjectName("lblTrialWeights");
  lblTrialWeights_->setWordWrap(true);
  // The note is as wide as the grid and wraps its text, so a long trial-weights text grows in
  // height rather than widening the panel.
  lblTrialWeights_->setFixedWidth(GridOPS_->width());
  lblTrialWeights_->hide();

  // Every button gets an object name, so each one can be found by that name.
  const auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    return b;
  };
  cmdAcqType_[0] = button("cmdAcqType_0", "Measure Vibration Data without Balancing");
  cmdAcqType_[1] = button("cmdAcqType_1", "Perform Balance Operations");
  cmdAcqType_[2] = button("cmdAcqType_2", "Balance from Stored Coefficients");
  cmdSave_ = button("cmdSave", "Save Data");
  cmdClearRun_ = button("cmdClearRun", "Clear Vibration Data");
  cmdClearALL_ = button("cmdClearALL", "Erase Vibration Data - ALL Runs ");
  cmdSaveRO_ = button("cmdSaveRO", "Save Runout Compensation Values (Slow Roll)");
  cmdPause_ = button("cmdPause", "Pause / Continue Acquisition");

  auto* opsColumn = new QVBoxLayout;
  opsColumn->addWidget(opsTitle);
  // Stretch factor 1 gives the grid all the column's spare height.
  opsColumn->addWidget(GridOPS_, 1);
  opsColumn->addWidget(lblTrialWeights_);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {cmdAcqType_[0], cmdAcqType_[1], cmdAcqType_[2], cmdSave_, cmdClearRun_,
                         cmdClearALL_, cmdSaveRO_, cmdPause_})
    buttons->addWidget(b);
  // The stretch keeps the buttons packed together at the top of their column.
  buttons->addStretch(1);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(opsColumn);
  row->addLayout(buttons);
}

void OperationsPanel::ShowRows(const std::vector<OperationRow>& rows) {
  // Widths and row heights are set again on every call, from the current font through GridPixels.
  GridOPS_->setRowCount(static_cast<int>(rows.size()));
  GridOPS_->setColumnWidth(0, GridPixels(GridOPS_, kOpsNumberWidth));
  GridOPS_->setColumnWidth(1, GridPixels(GridOPS_, kOpsCaptionWidth));
  for (int r = 0; r < GridOPS_->rowCount(); ++r) {
    GridOPS_->setRowHeight(r, GridPixels(GridOPS_, kOpsRowHeight));
    const OperationRow& step = rows[static_cast<std::size_t>(r)];
    auto* number = new QTableWidgetItem(QString::fromStdString(step.number));
    number->setTextAlignment(Qt::AlignCenter);
    number->setBackground(palette().color(QPalette::Button));
    auto* caption = new QTableWidgetItem(QString::fromStdString(step.caption));
    caption->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // setItem replaces any item already in the cell, so a later call to ShowRows overwrites the
    // previous steps.
    GridOPS_->setItem(r, 0, number);
    GridOPS_->setItem(r, 1, caption);
  }
}

// Only the caption column is coloured: the given row green and every other row white. A row
// outside the range, such as -1, leaves every row white.
void OperationsPanel::MarkRow(int row) {
  for (int r = 0; r < GridOPS_->rowCount(); ++r)
    if (auto* cell = GridOPS_->item(r, 1))
      cell->setBackground(r == row ? QColor(0, 255, 0) : QColor(Qt::white));
}

void OperationsPanel::ShowTrialWeights(const std::string& text) {
  lblTrialWeights_->setText(QString::fromStdString(text));
  // An empty text hides the note, so it takes up no room in the column.
  lblTrialWeights_->setVisible(!text.empty());
}

void OperationsPanel::ShowStoredMode(bool on, const std::string& file) {
  QPushButton* b = cmdAcqType_[2];
  // A paler green while acquiring (the button is off then), so its caption
  // stays readable.
  b->setStyleSheet(on ? QString("QPushButton { background-color: #00ff00; } "
                                "QPushButton:disabled { background-color: #b0e8b0; }")
                      : QString());
  // While the mode is on, the tooltip names the coefficients file; otherwise it describes what the
  // button does.
  b->setToolTip(on ? "Balancing from the coefficients in " + QString::fromStdString(file)
                   : "Balance from influence coefficients stored earlier: the initial run alone");
}

}  // namespace orvella
