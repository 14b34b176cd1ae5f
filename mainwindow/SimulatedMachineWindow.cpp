/*
 * A dialog that lists the weights installed on a simulated machine, plane by plane, and lets the
 * operator add or remove them. Each button runs one install or remove method, which changes the
 * SimulatedMachine and then rebuilds the list through ShowWeights. The last balance solution is
 * fetched through the callback only when corrections are installed.
 */
#include "SimulatedMachineWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace orvella {

frmSimMachine::frmSimMachine(Model& m, SimulatedMachine& machine,
                             std::function<const BalanceSolution*()> solution, QWidget* parent)
    : QDialog(parent), m_(m), machine_(machine), solution_(std::move(solution)) {
  setObjectName("frmSimMachine");
  setWindowTitle("Simulated Machine");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Weights installed on the simulated machine:", this));
  lstWeights_ = new QListWidget(this);
  lstWeights_->setObjectName("lstWeights");
  layout->addWidget(lstWeights_);

  auto* planeRow = new QHBoxLayout;
  planeRow->addWidget(new QLabel("Plane:", this));
  spnPlane_ = new QSpinBox(this);
  spnPlane_->setObjectName("spnPlane");
  spnPlane_->setRange(1, 7);
  planeRow->addWidget(spnPlane_);
  planeRow->addStretch();
  layout->addLayout(planeRow);

  const auto button = [this, layout](const char* name, const char* text, auto action) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // In a QDialog, push buttons are auto-default unless told otherwise, so without this, Enter in
    // the plane box would press one of them.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, action);
    layout->addWidget(b);
  };
  button("cmdInstallTrial", "Install &Trial Weights of Plane", [this] { InstallTrialWeights(); });
  button("cmdInstallCorrections", "Install &Corrections of Last Solution",
         [this] { InstallCorrections(); });
  button("cmdRemovePlane", "&Remove Weights of Plane", [this] { RemovePlaneWeights(); });
  button("cmdRemoveAll", "Remove &All Weights", [this] { RemoveAllWeights(); });
  button("cmdClose", "Close", [this] { close(); });
  ShowWeights();
}

int frmSimMachine::Plane() const {
  return spnPlane_->value();
}

void frmSimMachine::SetPlane(int plane) {
  spnPlane_->setValue(plane);
}

void frmSimMachine::InstallTrialWeights() {
  for (const auto& w : TrialWeightsOf(m_, Plane())) machine_.InstallWeight(Plane(), w.amp, w.deg);
  ShowWeights();
}

void frmSimMachine::InstallCorrections() {
  // An empty callback or a null solution installs nothing, but the list is still refreshed.
  const BalanceSolution* s = solution_ ? solution_() : nullptr;
  if (s) {
    // Corrections go onto every plane of the project, with its plane count held to 1..7 like the
    // spin box.
    const int planes = std::clamp<int>(m_.RunData.PlaneCount, 1, 7);
    for (int p = 1; p <= planes; ++p)
      for (const auto& w : CorrectionsOf(*s, p)) machine_.InstallWeight(p, w.amp, w.deg);
  }
  ShowWeights();
}

void frmSimMachine::RemovePlaneWeights() {
  machine_.RemoveWeights(Plane());
  ShowWeights();
}

void frmSimMachine::RemoveAllWeights() {
  machine_.RemoveAllWeights();
  ShowWeights();
}

void frmSimMachine::ShowWeights() {
  lstWeights_->clear();
  // Rows cover the machine's planes or the project's, whichever is more: a plane count of 0 clamps
  // to 1, so a machine with 3 planes still shows 3 rows.
  const int planes = std::max(machine_.Planes(), std::clamp<int>(m_.RunData.PlaneCount, 1, 7));
  for (int p = 1; p <= planes; ++p) {
    const auto weights = machine_.Weights(p);
    QString line = QString("Plane %1: ").arg(p);
    if (weights.empty()) line += "no weights";
    for (std::size_t i = 0; i < weights.size(); ++i) {
      if (i > 0) line += ", ";
      line += QString::fromStdString(WeightText(weights[i]));
    }
    lstWeights_->addItem(line);
  }
}

}  // namespace orvella
