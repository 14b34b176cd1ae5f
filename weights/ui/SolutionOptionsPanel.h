// The solution window's balancing options, below its grid: "Minimise the
// worst sensor", a maximum correction mass per plane (and which limit holds
// the correction back), the ISO 21940-11 inputs with the verdict per plane
// in a trim solution, and "Save Coefficients...". Each change is stored in
// the project's companion file and asks for the solution again.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "balance/BalanceExtras.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace orvella {

class SolutionOptionsPanel : public QWidget {
 public:
  SolutionOptionsPanel(Project& m, BalanceSolution& s, std::function<void()> recompute,
                       QWidget* parent = nullptr);

  // Shows the planes' limits and verdicts for the solution just computed.
  void ShowSolution();
  // Writes the trial solution's coefficients to a file the operator picks.
  void cmdSaveCoefficients_Click();
  // The worst-sensor solver is chosen (it sets the Goodman option aside).
  bool MinMaxOn() const { return extras_.solver.minMax; }
  // The unit the correction masses are in: "g", "oz" or "kg".
  std::string WeightUnitName() const {
    return kWeightUnits[WeightUnitIndex(extras_.iso.gramsPerWeightUnit)].name;
  }

  // Asks for the coefficients file; "" when cancelled. Tests replace it.
  std::function<std::string(const std::string& suggested)> chooseCoefficientsFile;

  QCheckBox* chkMinMax = nullptr;
  // The unit of the project's correction masses: the limits and the ISO
  // figures are in it.
  QComboBox* cboWeightUnit = nullptr;
  std::vector<QDoubleSpinBox*> spnMaxWeight;  // per plane
  std::vector<QLabel*> lblLimit;              // per plane: "LIMIT" when it binds
  QDoubleSpinBox* spnGrade = nullptr;
  QDoubleSpinBox* spnRotorMass = nullptr;
  QDoubleSpinBox* spnServiceSpeed = nullptr;
  std::vector<QDoubleSpinBox*> spnRadius;  // per plane, mm
  std::vector<QLabel*> lblIso;             // per plane: residual, permissible, verdict
  QPushButton* cmdSaveCoefficients = nullptr;

 private:
  void Changed();
  void ShowWeightUnit();

  Project& m_;
  BalanceSolution& s_;
  std::function<void()> recompute_;
  BalanceExtras extras_;
  bool loading_ = false;
};

}  // namespace orvella
