// The Machine Simulator window: the simulated machine behind the analyser
// libraries as a technician would meet it on site. It shows and changes the
// running speed and the rotor's own unbalance per plane, lists the weights
// installed on each plane, and installs a weight by hand, a plane's trial
// weights or the last solution's corrections, or removes them. It lets a
// technician walk a whole balance job without a real machine, and says when
// the trial weights on it disagree with what the job was told (kept or
// removed).
#pragma once

#include <QDialog>
#include <functional>

#include "balance/BalanceCalcs.h"
#include "mainwindow/core/SimulatedMachine.h"
#include "model/Project.h"

class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace orvella {

class frmSimMachine : public QDialog {
 public:
  // solution: the balance solution the main window holds now (null: none).
  // changed: called after every change to the machine, to keep its state.
  frmSimMachine(Project& m, SimulatedMachine& machine,
                std::function<const BalanceSolution*()> solution,
                std::function<void()> changed = {}, QWidget* parent = nullptr);
  ~frmSimMachine() override;

  void InstallWeight();
  void InstallTrialWeights();
  void InstallCorrections();
  void RemovePlaneWeights();
  void RemoveAllWeights();
  // Reads the machine again: speed, one row per plane, installed weights.
  void ShowMachine();

  int Plane() const;
  void SetPlane(int plane);
  // What the last button did, or why it did nothing; then whether the trial
  // weights on the machine agree with the keep flags for the coming run
  // (also told at every start of acquisition).
  QString Outcome() const;

 private:
  void Changed();
  int Planes() const;
  void Tell(const QString& text);
  // After a change to the machine: says what was done, keeps the state and
  // shows the machine again.
  void Done(const QString& text);
  // At a start of acquisition: tells where the trial weights disagree with
  // the keep flags, and takes back an earlier such warning that no longer
  // holds.
  void CheckTrialWeights();

  Project& m_;
  SimulatedMachine& machine_;
  std::function<const BalanceSolution*()> solution_;
  std::function<void()> changed_;
  bool showing_ = false;  // true while ShowMachine fills the boxes
  bool warning_ = false;  // the outcome line holds a trial weight warning
  QDoubleSpinBox* txtSpeed_ = nullptr;
  QTableWidget* gridPlanes_ = nullptr;
  QSpinBox* spnPlane_ = nullptr;
  QDoubleSpinBox* txtMass_ = nullptr;
  QDoubleSpinBox* txtAngle_ = nullptr;
  QLabel* lblOutcome_ = nullptr;
};

}  // namespace orvella
