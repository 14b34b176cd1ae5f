/*
 * Shows and edits the solver and ISO options beside a balance solution: the min-max choice, the
 * weight unit, each plane's maximum weight and radius, the ISO grade inputs, and a button that
 * stores influence coefficients. The constructor fills the widgets from LoadBalanceExtras while
 * loading_ is set. After that, every edit goes through Changed, which rebuilds extras_ from all
 * the widgets, saves them to the project, runs the recompute callback and then ShowSolution.
 * ShowSolution reloads the extras and shows each plane's LIMIT mark and ISO verdict from
 * SolutionExtrasRows. The save dialog is the member callable chooseCoefficientsFile, which the
 * constructor sets.
 */
#include "weights/ui/SolutionOptionsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "balance/StoredCoefficients.h"
#include "model/ProjectFiles.h"

namespace orvella {

namespace {

// Range is 0 to max, and 0 shows zeroText in place of a number. With keyboard tracking off,
// valueChanged fires only when an entry is committed, so Changed does not save and recompute on
// every digit.
QDoubleSpinBox* Spin(QWidget* parent, const char* name, double max, int decimals,
                     const char* zeroText) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(0, max);
  spin->setDecimals(decimals);
  spin->setSpecialValueText(zeroText);  // shown for 0
  spin->setKeyboardTracking(false);
  spin->setAccelerated(true);
  return spin;
}

// Planes past the stored vector read 0. For example, two stored maximum weights and three planes
// leave the third spin at 0, shown as "none".
double At(const std::vector<double>& v, int i) {
  return i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : 0.0;
}

}  // namespace

SolutionOptionsPanel::SolutionOptionsPanel(Project& m, BalanceSolution& s,
                                           std::function<void()> recompute, QWidget* parent)
    : QWidget(parent), m_(m), s_(s), recompute_(std::move(recompute)) {
  // Changed ignores widget signals until loading_ is cleared at the end of construction.
  loading_ = true;
  extras_ = LoadBalanceExtras(m_);
  // Column 0 holds captions and columns 1 to planes hold one plane each, so full-width widgets
  // span planes + 1 columns.
  const int planes = std::clamp<int>(m_.RunData.PlaneCount, 1, kMaxPlanes);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(2);

  chkMinMax = new QCheckBox("Minimise the worst sensor", this);
  chkMinMax->setObjectName("chkMinMax");
  chkMinMax->setToolTip(
      "Corrections that keep the largest residual vibration over all sensors as low as "
      "possible, within the maximum weight of each plane");
  chkMinMax->setChecked(extras_.solver.minMax);
  connect(chkMinMax, &QCheckBox::toggled, this, [this] { Changed(); });
  grid->addWidget(chkMinMax, 0, 0, 1, planes + 1);

  cmdSaveCoefficients = new QPushButton("Save Coefficients...", this);
  cmdSaveCoefficients->setObjectName("cmdSaveCoefficients");
  cmdSaveCoefficients->setToolTip(
      "Store the influence coefficients of this trial solution, to balance this machine again "
      "from one run");
  // Enabled only while TrimMode() is 0; ShowSolution also requires a valid solution.
  cmdSaveCoefficients->setEnabled(m_.Run().TrimMode() == 0);
  connect(cmdSaveCoefficients, &QPushButton::clicked, this,
          [this] { cmdSaveCoefficients_Click(); });
  grid->addWidget(cmdSaveCoefficients, 1, 0, 1, planes + 1, Qt::AlignLeft);

  int row = 2;
  cboWeightUnit = new QComboBox(this);
  cboWeightUnit->setObjectName("cboWeightUnit");
  cboWeightUnit->setToolTip(
      "Unit of the trial weights and corrections: the maximum weights and the ISO figures are "
      "in it");
  for (const WeightUnit& unit : kWeightUnits) cboWeightUnit->addItem(unit.name);
  // The stored grams per unit picks the initial entry.
  cboWeightUnit->setCurrentIndex(static_cast<int>(WeightUnitIndex(extras_.iso.gramsPerWeightUnit)));
  connect(cboWeightUnit, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  grid->addWidget(new QLabel("Weight unit", this), row, 0);
  grid->addWidget(cboWeightUnit, row, 1);
  ++row;
  grid->addWidget(new QLabel("", this), row, 0);
  for (int p = 0; p < planes; ++p)
    grid->addWidget(new QLabel(QString("Plane %1").arg(p + 1), this), row, p + 1);
  ++row;
  grid->addWidget(new QLabel("Max. weight", this), row, 0);
  for (int p = 0; p < planes; ++p) {
    // Every plane's spin has the same object name; the vector order is the plane order.
    auto* spin = Spin(this, "spnMaxWeight", 1e6, 2, "none");
    spin->setValue(At(extras_.solver.maxWeight, p));
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    grid->addWidget(spin, row, p + 1);
    spnMaxWeight.push_back(spin);
  }
  ++row;
  for (int p = 0; p < planes; ++p) {
    auto* label = new QLabel(this);
    label->setObjectName("lblLimit");
    label->setStyleSheet("color: #b00000; font-weight: bold;");
    grid->addWidget(label, row, p + 1);
    lblLimit.push_back(label);
  }
  ++row;

  // The ISO inputs, one to a row so the window stays narrow.
  auto addRow = [&](const char* caption, QDoubleSpinBox* spin, double value) {
    spin->setValue(value);
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(spin, row, 1);
    ++row;
  };
  spnGrade = Spin(this, "spnGrade", 4000, 1, "off");
  spnGrade->setToolTip("ISO 21940-11 balance quality grade G in mm/s; off: no verdict");
  addRow("ISO grade G", spnGrade, extras_.iso.grade);
  spnRotorMass = Spin(this, "spnRotorMass", 1e6, 1, "-");
  addRow("Rotor kg", spnRotorMass, extras_.iso.rotorMassKg);
  spnServiceSpeed = Spin(this, "spnServiceSpeed", 1e6, 0, "trim run");
  addRow("Service RPM", spnServiceSpeed, extras_.iso.speedRpm);
  grid->addWidget(new QLabel("Radius mm", this), row, 0);
  for (int p = 0; p < planes; ++p) {
    auto* spin = Spin(this, "spnRadius", 1e5, 1, "-");
    spin->setValue(At(extras_.iso.radiusMm, p));
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    grid->addWidget(spin, row, p + 1);
    spnRadius.push_back(spin);
  }
  ++row;
  grid->addWidget(new QLabel("Residual", this), row, 0);
  for (int p = 0; p < planes; ++p) {
    auto* label = new QLabel(this);
    label->setObjectName("lblIso");
    grid->addWidget(label, row, p + 1);
    lblIso.push_back(label);
  }
  // Stretching the column after the last plane keeps the plane columns packed to the left.
  grid->setColumnStretch(planes + 1, 1);

  chooseCoefficientsFile = [this](const std::string& suggested) {
    return QFileDialog::getSaveFileName(this, "Save Coefficients",
                                        QString::fromStdString(suggested),
                                        "Coefficients (*.json);;All files (*)")
        .toStdString();
  };
  // Set here because Changed, which also sets the suffix, is skipped while loading.
  ShowWeightUnit();
  loading_ = false;
  // Runs after loading_ is cleared, so the first LIMIT and ISO labels come from the saved extras.
  ShowSolution();
}

void SolutionOptionsPanel::ShowWeightUnit() {
  const QString suffix = QString(" ") + cboWeightUnit->currentText();
  for (auto* spin : spnMaxWeight) spin->setSuffix(suffix);
}

void SolutionOptionsPanel::Changed() {
  if (loading_) return;
  extras_.solver.minMax = chkMinMax->isChecked();
  // Rebuilt from the spins, so stored values for planes beyond those shown are dropped.
  extras_.solver.maxWeight.clear();
  for (auto* spin : spnMaxWeight) extras_.solver.maxWeight.push_back(spin->value());
  // currentIndex is -1 on an empty combo box; the clamp maps it to 0 so the kWeightUnits lookup
  // stays in range.
  const int unit =
      std::clamp(cboWeightUnit->currentIndex(), 0, static_cast<int>(kWeightUnits.size()) - 1);
  extras_.iso.gramsPerWeightUnit = kWeightUnits[static_cast<std::size_t>(unit)].grams;
  ShowWeightUnit();
  extras_.iso.grade = spnGrade->value();
  extras_.iso.rotorMassKg = spnRotorMass->value();
  extras_.iso.speedRpm = spnServiceSpeed->value();
  extras_.iso.radiusMm.clear();
  for (auto* spin : spnRadius) extras_.iso.radiusMm.push_back(spin->value());
  // Must come before ShowSolution, which reloads extras_ from the project and would otherwise show
  // the old values.
  SaveBalanceExtras(m_, extras_);
  recompute_();
  ShowSolution();
}

void SolutionOptionsPanel::ShowSolution() {
  // Overwrites the in-memory extras with what the project holds.
  extras_ = LoadBalanceExtras(m_);
  const std::vector<PlaneExtrasRow> rows = SolutionExtrasRows(m_, s_, extras_);
  // Bounded by both sizes; lblIso has one label per plane like lblLimit, so it is indexed with the
  // same p.
  for (std::size_t p = 0; p < rows.size() && p < lblLimit.size(); ++p) {
    lblLimit[p]->setText(rows[p].binding ? "LIMIT" : "");
    lblLimit[p]->setToolTip(
        rows[p].binding ? "The correction is held to this plane's maximum weight" : "");
    // The ISO verdict is shown only once TrimMode() is non-zero.
    lblIso[p]->setText(m_.Run().TrimMode() != 0 ? QString::fromStdString(rows[p].iso)
                                                : QString("after the trim run"));
    // A verdict containing FAIL is shown red and one containing PASS green; any other text keeps
    // the default style.
    lblIso[p]->setStyleSheet(
        rows[p].iso.find("FAIL") != std::string::npos   ? "color: #b00000; font-weight: bold;"
        : rows[p].iso.find("PASS") != std::string::npos ? "color: #006000; font-weight: bold;"
                                                        : "");
  }
  cmdSaveCoefficients->setEnabled(m_.Run().TrimMode() == 0 && s_.SolutionValid);
}

void SolutionOptionsPanel::cmdSaveCoefficients_Click() {
  // Suggests the project path plus ".coef.json", e.g. "/data/fan" becomes "/data/fan.coef.json".
  // An empty result means the dialog was cancelled.
  const std::string file = chooseCoefficientsFile(m_.ProjectPath + ".coef.json");
  if (file.empty()) return;
  // The coefficients are stamped with the date from the project's clock.
  const std::string text = CoefficientsText(CoefficientsOfSolution(m_, s_, m_.clock().Now().date));
  // Only a failed write produces a message, which includes the file system's error; a successful
  // write shows nothing.
  if (!m_.files().WriteAll(file, std::vector<std::uint8_t>(text.begin(), text.end())))
    m_.ui().ShowMessage(SaveFailureText("the coefficients", file, m_.files().WriteError()),
                        MessageIcon::Exclamation);
}

}  // namespace orvella
