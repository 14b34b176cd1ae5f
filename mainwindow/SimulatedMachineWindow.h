// The Simulated Machine window: the weights installed now on the simulated
// machine behind the analyser libraries, per plane, with buttons that
// install the plane's trial weights or the last solution's corrections,
// remove a plane's weights, or remove them all. It lets a technician walk a
// whole balance job without a real machine.
#pragma once

#include <QDialog>
#include <functional>

#include "BalanceCalcs.h"
#include "ProjectModel.h"
#include "SimulatedMachine.h"

class QListWidget;
class QSpinBox;
class QPushButton;

namespace orvella {

class frmSimMachine : public QDialog {
 public:
  // solution: the balance solution the main window holds now (null: none).
  frmSimMachine(Model& m, SimulatedMachine& machine,
                std::function<const BalanceSolution*()> solution, QWidget* parent = nullptr);

  void InstallTrialWeights();
  void InstallCorrections();
  void RemovePlaneWeights();
  void RemoveAllWeights();
  void ShowWeights();

  int Plane() const;
  void SetPlane(int plane);

 private:
  Model& m_;
  SimulatedMachine& machine_;
  std::function<const BalanceSolution*()> solution_;
  QListWidget* lstWeights_ = nullptr;
  QSpinBox* spnPlane_ = nullptr;
};

}  // namespace orvella
