/*
 * Builds the trial weights window from a location group, the Keep box, the effective weight, the
 * clear buttons, a grid with an in-place cell editor and a polar plot. The constructor ends in
 * Form_Load, which marks the window open and calls SetupBWeights. SetupBWeights asks the core for
 * the current plane and its captions, and then LayoutGrid and fillGridBPlane fill the grid, the
 * label and the plot arrows. loading_ and editor_->loading are set while controls are filled, so
 * that filling them is not taken as an edit. Each time the window is activated it is rebuilt, and
 * closing commits any value still being typed.
 */
#include "weights/ui/frmBWeights.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "model/ProjectFiles.h"
#include "toolkit/ui/GridCellEditor.h"
#include "weights/ui/PolarPlot.h"
#include "weights/ui/StoredColour.h"
#include "weights/ui/WeightsUi.h"

namespace orvella {

// Qt::Window makes it a separate top-level window even when an owner is given.
frmBWeights::frmBWeights(Project& m, WeightsWindowHost& host, QWidget* owner)
    : QWidget(owner, Qt::Window), m_(m), host_(host) {
  setWindowTitle("Balance Weights");

  auto* locations = new QGroupBox(this);
  auto* locationLayout = new QVBoxLayout(locations);
  const char* optionCaptions[] = {"Any Location", "Fixed Locations"};
  const char* optionTips[] = {"Balance Weights can be added at any angular location",
                              "Balance Weights are added at fixed angular locations"};
  for (int i = 0; i < 2; ++i) {
    optBalLoc[i] = new QRadioButton(optionCaptions[i], locations);
    optBalLoc[i]->setToolTip(optionTips[i]);
    locationLayout->addWidget(optBalLoc[i]);
    // toggled fires for the button being unchecked as well, so only the newly checked one acts,
    // and not while SetupBWeights is checking it.
    connect(optBalLoc[i], &QRadioButton::toggled, this, [this, i](bool checked) {
      if (checked && !loading_) optBalLoc_Click(i);
    });
  }
  auto* boxes = new QFormLayout;
  const char* boxTips[] = {"Starting Angular Location", "Number of Balance Locations"};
  const char* boxLabels[] = {"Start Angle:", "Locations:"};
  for (int i = 0; i < 2; ++i) {
    txtBAngle[i] = new QLineEdit(locations);
    txtBAngle[i]->setToolTip(boxTips[i]);
    txtBAngle[i]->setMaximumWidth(60);
    // The filter sends Enter and losing the focus to txtBAngle_LostFocus.
    txtBAngle[i]->installEventFilter(this);
    boxes->addRow(boxLabels[i], txtBAngle[i]);
  }
  locationLayout->addLayout(boxes);

  chkKeep = new QCheckBox(QString::fromStdString(KeepCaption()), this);
  chkKeep->setObjectName("chkKeep");
  chkKeep->setToolTip(QString::fromStdString(KeepToolTip()));
  // The handler listens to clicked, which only the user triggers, so setChecked in SetupBWeights
  // does not store anything.
  connect(chkKeep, &QCheckBox::clicked, this, [this] { chkKeep_Click(); });

  lblEffWt = new QLabel(this);
  lblEffWt->setAlignment(Qt::AlignCenter);
  cmdClearWts = new QPushButton("Clear Weights", this);
  cmdClearALL = new QPushButton("Clear ALL", this);
  cmdClearALL->setToolTip("Clear Trial Weights for ALL Balance Planes");
  connect(cmdClearWts, &QPushButton::clicked, this, [this] { cmdClearWts_Click(); });
  connect(cmdClearALL, &QPushButton::clicked, this, [this] { cmdClearALL_Click(); });

  gridBplane = new QTableWidget(this);
  txtBplane = new QLineEdit;
  PrepareFixedGrid(gridBplane);
  editor_ = new GridCellEditor(
      gridBplane, txtBplane, 360, [this](int row, int column, const QString& text) {
        CommitWeightCell(m_, plane_, grid_, row, column, text.toStdString());
        gridBplane->item(row, column)
            ->setText(QString::fromStdString(
                grid_.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]));
        RefreshWeights();
      });
  editor_->canEdit = [this](int row, int column) {
    return CanEditWeightCell(m_, plane_, row, column);
  };

  frameWeights = new QFrame(this);
  frameWeights->setFrameShape(QFrame::StyledPanel);
  cwgBal = new PolarPlot(frameWeights);
  auto* plotLayout = new QVBoxLayout(frameWeights);
  plotLayout->setContentsMargins(4, 4, 4, 4);
  plotLayout->addWidget(cwgBal);

  // 60- and 120-twip margins: 4 and 8 pixels.
  auto* side = new QVBoxLayout;
  side->addWidget(locations);
  side->addWidget(chkKeep);
  side->addWidget(lblEffWt);
  side->addWidget(cmdClearWts);
  side->addWidget(cmdClearALL);
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(gridBplane, 1);
  top->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(4);
  layout->addLayout(top);
  layout->addWidget(frameWeights, 1);

  Form_Load();
}

void frmBWeights::Form_Load() {
  // The flag covers the colour setup; SetupBWeights sets and clears its own flags.
  loading_ = true;
  auto& layout = m_.WindowLayout;
  layout.WeightsOpen = kTrue;
  layout.WeightsLayoutFlag = 1;
  ApplyColours();
  loading_ = false;
  SetupBWeights();
  // Growth comes last, once the grid's minimum sizes are known.
  GrowToContents(this);
}

void frmBWeights::ApplyColours() {
  SetBackground(this, StoredColour(m_.DisplayPrefs.FrameColor));
  cwgBal->SetColours(PlotColours(m_));
}

void frmBWeights::SetupBWeights() {
  // A pending cell edit is committed before plane_ can change, so the typed value lands in the
  // plane it was typed for.
  editor_->CommitCellEdit();
  loading_ = true;
  editor_->loading = true;
  const BWeightsSetup s = orvella::SetupBWeights(m_);
  plane_ = s.plane;
  setWindowTitle(QString::fromStdString(s.caption));
  gridBplane->setToolTip(QString::fromStdString(s.gridToolTip));
  cmdClearWts->setToolTip(QString::fromStdString(s.clearToolTip));
  // This runs while loading_ is set, so the toggled handler does not call optBalLoc_Click and
  // rebuild the grid.
  optBalLoc[static_cast<std::size_t>(s.locationMode)]->setChecked(true);
  txtBAngle[1]->setText(QString::fromStdString(s.countText));
  txtBAngle[0]->setText(QString::fromStdString(s.offsetText));
  for (auto* box : txtBAngle) box->setEnabled(s.locationBoxesEnabled);
  chkKeep->setChecked(KeepsTrialWeight(m_, plane_));
  cwgBal->SetFrame(BuildPolarFrame(m_));
  editor_->loading = false;
  loading_ = false;
  // LayoutGrid runs after both flags are cleared.
  LayoutGrid();
}

void frmBWeights::LayoutGrid() {
  grid_ = LayoutGridBPlane(m_, plane_);
  txtBplane->hide();
  fillGridBPlane();
}

void frmBWeights::fillGridBPlane() {
  FillGridBPlane(m_, plane_, grid_);
  ShowGrid();
  RefreshWeights();
}

void frmBWeights::ShowGrid() {
  std::vector<std::vector<std::string>> texts;
  // Each row of grid_.cells is copied into a vector of strings for FillFixedGrid.
  for (const auto& row : grid_.cells) texts.push_back({row.begin(), row.end()});
  FillFixedGrid(gridBplane, texts, {kWeightGridColumnTwips.begin(), kWeightGridColumnTwips.end()});
  // Room for the header and all ten weights; more fixed locations scroll.
  int height = 2 * gridBplane->frameWidth();
  // Height is left for the header row and kWeightsPerPlane rows. With 12 fixed locations there are
  // 13 rows, but only the first 11 count toward the minimum height; the rest scroll.
  for (int r = 0; r < std::min(gridBplane->rowCount(), kWeightsPerPlane + 1); ++r)
    height += gridBplane->rowHeight(r);
  gridBplane->setMinimumHeight(height);
}

void frmBWeights::RefreshWeights() {
  lblEffWt->setText(QString::fromStdString(EffectiveWeightText(m_, plane_)));
  // The arrows take the current plane's trace colour from the display preferences.
  cwgBal->SetArrows(WeightArrows(m_, plane_), {StoredColour(m_.DisplayPrefs.TraceColor[plane_])});
}

void frmBWeights::optBalLoc_Click(int index) {
  editor_->CommitCellEdit();
  // The mode is stored first; the boxes are enabled only for fixed locations, and the grid is
  // rebuilt from the new mode.
  m_.ProjectSetup.Planes.LocationMode[plane_] = static_cast<Integer>(index);
  for (auto* box : txtBAngle) box->setEnabled(index == kFixedLocations);
  LayoutGrid();
}

void frmBWeights::txtBAngle_LostFocus(int index) {
  // validating_ stops a second entry, for example a focus-out caused by the core's message box,
  // while one check is still running.
  if (loading_ || validating_) return;
  validating_ = true;
  QLineEdit* box = txtBAngle[static_cast<std::size_t>(index)];
  const std::string typed = box->text().toStdString();
  // Box 1 holds the location count and box 0 the start angle. The core's shownText replaces the
  // typed text whether or not it was accepted.
  const LocationEntry e =
      index == 1 ? EnterLocationCount(m_, plane_, typed) : EnterStartAngle(m_, plane_, typed);
  box->setText(QString::fromStdString(e.shownText));
  if (e.accepted) {
    LayoutGrid();
  } else {
    // The box keeps the focus with its text selected, once the message
    // box has given the focus back.
    QTimer::singleShot(0, box, [box] {
      box->setFocus(Qt::OtherFocusReason);
      box->selectAll();
    });
  }
  validating_ = false;
}

void frmBWeights::chkKeep_Click() {
  // The host is told so that the main window's account of the weights on the machine follows the
  // change.
  SetKeepTrialWeight(m_, plane_, chkKeep->isChecked());
  host_.KeepTrialWeightChanged();
}

void frmBWeights::cmdClearWts_Click() {
  ClearTrialWeights(m_, plane_);
  // Both clear commands refill the grid, the label and the arrows from the cleared data.
  fillGridBPlane();
}

void frmBWeights::cmdClearALL_Click() {
  ClearAllTrialWeights(m_);
  fillGridBPlane();
}

bool frmBWeights::eventFilter(QObject* watched, QEvent* event) {
  for (int i = 0; i < 2; ++i) {
    if (watched != txtBAngle[static_cast<std::size_t>(i)]) continue;
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter acts as Tab; a box that cannot give the focus away
        // validates at once.
        if (!focusNextChild()) txtBAngle_LostFocus(i);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Switching windows or opening a popup does not validate; activation rebuilds the window on
      // return.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        txtBAngle_LostFocus(i);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmBWeights::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Each time the window becomes active it is rebuilt, so a step or setup changed elsewhere shows
  // up.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !loading_) SetupBWeights();
}

void frmBWeights::Form_Unload() {
  // close ends in closeEvent, which does the committing and storing.
  close();
}

void frmBWeights::closeEvent(QCloseEvent* event) {
  // Values typed and not yet committed are kept.
  editor_->CommitCellEdit();
  // setText clears isModified, so only boxes the user typed in and did not leave are validated
  // here.
  for (int i = 0; i < 2; ++i)
    if (txtBAngle[static_cast<std::size_t>(i)]->isModified()) txtBAngle_LostFocus(i);
  // While the main window closes its children for a project change or
  // shutdown, the flag stays set so the window reopens with the project.
  if (!m_.Run().SuppressSave()) m_.WindowLayout.WeightsOpen = kFalse;
  // The layout is saved whether or not WeightsOpen was cleared, and the host unchecks the menu
  // entry.
  SaveWindowLayoutOnClose(m_);
  host_.SetWeightsMenuChecked(false);
  event->accept();
}

}  // namespace orvella
