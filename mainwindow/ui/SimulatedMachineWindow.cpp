/*
 * Builds a dialog over a SimulatedMachine: a speed box, a table with one row per plane holding
 * editable unbalance mass and angle boxes and a list of the installed weights, and buttons that
 * install or remove weights. Each button handler changes the machine and ends in Done, which
 * reports the outcome together with any mismatch from TrialWeightCheck, calls the changed callback
 * and redraws through ShowMachine. ShowMachine sets showing_ while it writes into the boxes, so
 * the valueChanged handlers ignore those writes instead of pushing them back into the machine. The
 * machine's fit listener, set in the constructor and cleared in the destructor, runs
 * CheckTrialWeights in this dialog's context.
 */
#include "mainwindow/ui/SimulatedMachineWindow.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace orvella {

namespace {

// Column indices of gridPlanes_; kColumns comes last, so it equals the number of columns and sizes
// the table.
enum Column { kPlaneColumn, kUnbalanceColumn, kAngleColumn, kWeightsColumn, kColumns };

// Mass box from 0 to 1e6 with two decimals; keyboard tracking is off, so valueChanged fires when
// the edit is finished rather than at each keystroke.
QDoubleSpinBox* MassBox(QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(0, 1e6);
  box->setDecimals(2);
  box->setKeyboardTracking(false);
  return box;
}

// Angle box from 0 to 359.9 degrees that wraps, so stepping up from 359.9 goes back to 0 and
// stepping down from 0 goes to 359.9.
QDoubleSpinBox* AngleBox(QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(0, 359.9);
  box->setDecimals(1);
  box->setWrapping(true);
  box->setSuffix("\u00B0");
  box->setKeyboardTracking(false);
  return box;
}

}  // namespace

// solution and changed may be empty functions; InstallCorrections and Changed test them before
// calling.
frmSimMachine::frmSimMachine(Project& m, SimulatedMachine& machine,
                             std::function<const BalanceSolution*()> solution,
                             std::function<void()> changed, QWidget* parent)
    : QDialog(parent),
      m_(m),
      machine_(machine),
      solution_(std::move(solution)),
      changed_(std::move(changed)) {
  setObjectName("frmSimMachine");
  setWindowTitle("Machine Simulator");
  auto* layout = new QVBoxLayout(this);

  auto* speedRow = new QHBoxLayout;
  txtSpeed_ = new QDoubleSpinBox(this);
  txtSpeed_->setObjectName("txtSpeed");
  txtSpeed_->setRange(SimulatedMachine::kMinRpm, SimulatedMachine::kMaxRpm);
  txtSpeed_->setDecimals(0);
  txtSpeed_->setSingleStep(10);
  txtSpeed_->setSuffix(" rpm");
  txtSpeed_->setKeyboardTracking(false);
  txtSpeed_->setToolTip("The speed the simulated rotor runs at");
  // Without the showing_ test, ShowMachine writing the machine's own speed into the box would call
  // SetSpeed and the changed callback as if the user had typed it.
  connect(txtSpeed_, &QDoubleSpinBox::valueChanged, this, [this](double rpm) {
    if (showing_) return;
    machine_.SetSpeed(rpm);
    Changed();
  });
  auto* speedLabel = new QLabel("Running &speed:", this);
  speedLabel->setBuddy(txtSpeed_);
  speedRow->addWidget(speedLabel);
  speedRow->addWidget(txtSpeed_);
  speedRow->addStretch();
  layout->addLayout(speedRow);

  gridPlanes_ = new QTableWidget(0, kColumns, this);
  gridPlanes_->setObjectName("gridPlanes");
  gridPlanes_->setHorizontalHeaderLabels({"Plane", "Unbalance", "at", "Weights installed"});
  gridPlanes_->verticalHeader()->hide();
  gridPlanes_->setSelectionMode(QAbstractItemView::NoSelection);
  gridPlanes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridPlanes_->horizontalHeader()->setSectionResizeMode(kWeightsColumn, QHeaderView::Stretch);
  gridPlanes_->setToolTip(
      "The rotor's own unbalance in each plane and the weights installed on it now");
  gridPlanes_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  gridPlanes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(gridPlanes_);

  auto* install = new QGroupBox("Weights", this);
  auto* grid = new QGridLayout(install);
  spnPlane_ = new QSpinBox(install);
  spnPlane_->setObjectName("spnPlane");
  // Seven planes at most here; ShowMachine lowers the maximum to Planes() at each redraw.
  spnPlane_->setRange(1, 7);
  txtMass_ = MassBox(install);
  txtMass_->setObjectName("txtMass");
  txtAngle_ = AngleBox(install);
  txtAngle_->setObjectName("txtAngle");
  // Each button is parented to the dialog and has autoDefault off, so it never becomes the default
  // button on focus and Enter in a spin box does not press it.
  const auto button = [this](const char* name, const QString& text, auto action) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, action);
    return b;
  };
  auto* row = new QHBoxLayout;
  auto* planeLabel = new QLabel("&Plane:", install);
  planeLabel->setBuddy(spnPlane_);
  row->addWidget(planeLabel);
  row->addWidget(spnPlane_);
  row->addSpacing(12);
  auto* massLabel = new QLabel("&Mass:", install);
  massLabel->setBuddy(txtMass_);
  row->addWidget(massLabel);
  row->addWidget(txtMass_);
  auto* angleLabel = new QLabel("at &angle:", install);
  angleLabel->setBuddy(txtAngle_);
  row->addWidget(angleLabel);
  row->addWidget(txtAngle_);
  row->addWidget(button("cmdInstallWeight", "&Install", [this] { InstallWeight(); }));
  row->addStretch();
  grid->addLayout(row, 0, 0, 1, 2);
  grid->addWidget(button("cmdInstallTrial", "Install &Trial Weights of Plane",
                         [this] { InstallTrialWeights(); }),
                  1, 0);
  grid->addWidget(button("cmdInstallCorrections", "Install &Corrections of Last Solution",
                         [this] { InstallCorrections(); }),
                  1, 1);
  grid->addWidget(
      button("cmdRemovePlane", "&Remove Weights of Plane", [this] { RemovePlaneWeights(); }), 2, 0);
  grid->addWidget(button("cmdRemoveAll", "Remove A&ll Weights", [this] { RemoveAllWeights(); }), 2,
                  1);
  lblOutcome_ = new QLabel(install);
  lblOutcome_->setObjectName("lblOutcome");
  lblOutcome_->setWordWrap(true);
  grid->addWidget(lblOutcome_, 3, 0, 1, 2);
  layout->addWidget(install);

  auto* note = new QLabel(
      "Masses are in the units you enter trial weights in; angles are measured like the "
      "trial weights' angles. The unbalance is what a balance job should find: its "
      "corrections come out at the same mass, 180\u00B0 away. The displacement grows with "
      "the square of the speed.",
      this);
  note->setWordWrap(true);
  layout->addWidget(note);

  // The Close button emits rejected, which is routed to close the dialog.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  layout->addWidget(buttons);

  // The table is filled before the resize, so the height hint already counts its rows; the width
  // is fixed at 580.
  ShowMachine();
  resize(580, sizeHint().height());
  // invokeMethod with this as context runs CheckTrialWeights in the dialog's thread, whichever
  // thread the machine calls the listener from.
  machine_.SetFitListener(
      [this] { QMetaObject::invokeMethod(this, [this] { CheckTrialWeights(); }); });
}

// The listener captures this, so it is cleared before the dialog is destroyed and the machine can
// no longer call into it.
frmSimMachine::~frmSimMachine() {
  machine_.SetFitListener({});
}

int frmSimMachine::Plane() const {
  return spnPlane_->value();
}

void frmSimMachine::SetPlane(int plane) {
  spnPlane_->setValue(plane);
}

// At least as many rows as the machine has planes and at least the project's plane count clamped
// to 1..7; e.g. a machine with 2 planes and PlaneCount 0 gives max(2, 1) = 2, and PlaneCount 9
// with 3 machine planes gives 7.
int frmSimMachine::Planes() const {
  return std::max(machine_.Planes(), std::clamp<int>(m_.RunData.PlaneCount, 1, 7));
}

void frmSimMachine::Changed() {
  if (changed_) changed_();
}

QString frmSimMachine::Outcome() const {
  return lblOutcome_->text();
}

// Any new text clears warning_; Done and CheckTrialWeights set it again afterwards when their text
// holds a trial-weight warning.
void frmSimMachine::Tell(const QString& text) {
  lblOutcome_->setText(text);
  warning_ = false;
}

// The check's text goes on a second line under the action's, e.g. "Removed all weights." then the
// mismatch; warning_ records that the label holds a warning so a later clean check can clear it.
void frmSimMachine::Done(const QString& text) {
  const QString check = QString::fromStdString(TrialWeightCheck(m_, machine_));
  Tell(check.isEmpty() ? text : text + "\n" + check);
  warning_ = !check.isEmpty();
  Changed();
  ShowMachine();
}

// A clean check clears the label only when it holds a warning, so otherwise the last button's
// outcome stays on show.
void frmSimMachine::CheckTrialWeights() {
  const QString check = QString::fromStdString(TrialWeightCheck(m_, machine_));
  if (!check.isEmpty()) {
    Tell(check);
    warning_ = true;
  } else if (warning_) {
    Tell({});
  }
}

void frmSimMachine::InstallWeight() {
  // A zero mass is refused; the angle is used as it stands, including 0.
  if (txtMass_->value() <= 0) {
    Tell("Enter the mass of the weight to install.");
    return;
  }
  // amp carries the mass and deg the angle, the same pair the machine's InstallWeight takes.
  const sim::Vec w{txtMass_->value(), txtAngle_->value()};
  machine_.InstallWeight(Plane(), w.amp, w.deg);
  Done(
      QString("Installed %1 on plane %2.").arg(QString::fromStdString(WeightText(w))).arg(Plane()));
}

void frmSimMachine::InstallTrialWeights() {
  // An empty list means the plane's trial weights have not been entered yet; nothing is installed
  // and Done is not reached, so the changed callback is not called.
  const auto weights = TrialWeightsOf(m_, Plane());
  if (weights.empty()) {
    Tell(QString("Plane %1 has no trial weights entered yet: enter them in the trial weights "
                 "window of its Trial Weight step.")
             .arg(Plane()));
    return;
  }
  // Every trial weight of the chosen plane is added to what is already installed there; nothing is
  // removed first.
  for (const auto& w : weights) machine_.InstallWeight(Plane(), w.amp, w.deg);
  Done(QString("Installed the trial weights of plane %1.").arg(Plane()));
}

void frmSimMachine::InstallCorrections() {
  // No callback, a null solution or one not marked SolutionValid all end here with a message and
  // no change to the machine.
  const BalanceSolution* s = solution_ ? solution_() : nullptr;
  if (!s || !s->SolutionValid) {
    Tell("There is no balance solution yet: compute one at the Trial Solution step.");
    return;
  }
  // Corrections go to planes 1 to the project's plane count clamped to 1..7, whatever plane the
  // spin box shows.
  const int planes = std::clamp<int>(m_.RunData.PlaneCount, 1, 7);
  for (int p = 1; p <= planes; ++p)
    for (const auto& w : CorrectionsOf(*s, p)) machine_.InstallWeight(p, w.amp, w.deg);
  Done("Installed the corrections of the last solution.");
}

void frmSimMachine::RemovePlaneWeights() {
  // Clears only the chosen plane; the other planes keep their weights.
  machine_.RemoveWeights(Plane());
  Done(QString("Removed the weights of plane %1.").arg(Plane()));
}

void frmSimMachine::RemoveAllWeights() {
  machine_.RemoveAllWeights();
  Done("Removed all weights.");
}

void frmSimMachine::ShowMachine() {
  // showing_ stays true to the end of this method, so none of the setValue calls below reach the
  // machine through the valueChanged handlers.
  showing_ = true;
  txtSpeed_->setValue(machine_.Speed());
  const int planes = Planes();
  // Lowering the maximum below the current value makes the spin box clamp the chosen plane down to
  // the new last plane.
  spnPlane_->setMaximum(planes);
  // setRowCount drops rows, with their cell widgets, beyond the new count; added rows start empty
  // and get their editors below.
  gridPlanes_->setRowCount(planes);
  for (int p = 1; p <= planes; ++p) {
    const int r = p - 1;
    auto* number = new QTableWidgetItem(QString::number(p));
    number->setTextAlignment(Qt::AlignCenter);
    gridPlanes_->setItem(r, kPlaneColumn, number);

    auto* mass = qobject_cast<QDoubleSpinBox*>(gridPlanes_->cellWidget(r, kUnbalanceColumn));
    auto* angle = qobject_cast<QDoubleSpinBox*>(gridPlanes_->cellWidget(r, kAngleColumn));
    // qobject_cast gives null for an empty cell, so the editors are made once per row; later
    // redraws find them and only set their values.
    if (!mass) {
      mass = MassBox(gridPlanes_);
      mass->setObjectName(QString("txtUnbalance%1").arg(p));
      angle = AngleBox(gridPlanes_);
      angle->setObjectName(QString("txtUnbalanceAngle%1").arg(p));
      // Both boxes share one handler that sends mass and angle together, so editing either one
      // sets the whole unbalance vector of plane p.
      const auto apply = [this, p, mass, angle] {
        if (showing_) return;
        machine_.SetUnbalance(p, {mass->value(), angle->value()});
        Changed();
      };
      connect(mass, &QDoubleSpinBox::valueChanged, this, apply);
      connect(angle, &QDoubleSpinBox::valueChanged, this, apply);
      gridPlanes_->setCellWidget(r, kUnbalanceColumn, mass);
      gridPlanes_->setCellWidget(r, kAngleColumn, angle);
    }
    const sim::Vec u = machine_.Unbalance(p);
    mass->setValue(u.amp);
    angle->setValue(u.deg);

    const auto weights = machine_.Weights(p);
    QString line;
    // A plane with no weights shows "none"; otherwise the weights are joined with ", " and the
    // tool tip repeats the line for when the stretched column cuts it short.
    if (weights.empty()) line = "none";
    for (std::size_t i = 0; i < weights.size(); ++i) {
      if (i > 0) line += ", ";
      line += QString::fromStdString(WeightText(weights[i]));
    }
    auto* item = new QTableWidgetItem(line);
    item->setToolTip(line);
    gridPlanes_->setItem(r, kWeightsColumn, item);
  }
  // Only the first three columns are fitted to their contents; the weights column stretches over
  // the rest of the width.
  gridPlanes_->resizeColumnToContents(kPlaneColumn);
  gridPlanes_->resizeColumnToContents(kUnbalanceColumn);
  gridPlanes_->resizeColumnToContents(kAngleColumn);
  showing_ = false;
}

}  // namespace orvella
