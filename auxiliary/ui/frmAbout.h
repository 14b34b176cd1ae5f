// "About Orvella": the version, a disclaimer and a button that starts the
// desktop's system-information program.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "auxiliary/core/AboutInfo.h"
#include "model/Project.h"

namespace orvella {

class frmAbout : public QDialog {
  Q_OBJECT

 public:
  // launcher: null for the real one (tests pass one that records).
  explicit frmAbout(Project& m, QWidget* mainWindow = nullptr,
                    auxiliary::ProgramLauncher* launcher = nullptr);
  ~frmAbout() override;

  QLabel* lblTitle() const { return lblTitle_; }
  QLabel* lblDisclaimer() const { return lblDisclaimer_; }
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdSysInfo() const { return cmdSysInfo_; }

  // The program's icon: a rotor disc with a balance weight.
  static QPixmap ProgramIcon(int size);

 private:
  Project& m_;
  std::unique_ptr<auxiliary::ProgramLauncher> ownLauncher_;
  auxiliary::ProgramLauncher* launcher_;
  QLabel* lblTitle_;
  QLabel* lblDisclaimer_;
  QPushButton* cmdOK_;
  QPushButton* cmdSysInfo_;
};

}  // namespace orvella
