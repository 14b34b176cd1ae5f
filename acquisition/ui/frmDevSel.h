// The device selection window: shows a DeviceSelection (the configured
// devices of supported kinds) and hands the operator's choice back through
// it. QtDeviceSelector shows it modally for the acquisition-object path.
#pragma once

#include <QDialog>

#include "acquisition/core/DeviceSelection.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace orvella {

class frmDevSel : public QDialog {
  Q_OBJECT

 public:
  frmDevSel(DeviceSelection& selection, const QIcon& icon, QWidget* parent = nullptr);

  QListWidget* lbDevices = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* lblSelDev = nullptr;
  QLabel* lblWarn = nullptr;
  QLabel* picIcon = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnRefresh = nullptr;
  QPushButton* btnConfig = nullptr;
  // The sound cards of this computer, and the button that configures the
  // chosen one as an analyser.
  QLabel* lblCapture = nullptr;
  QTreeWidget* tvCapture = nullptr;
  QPushButton* btnAddCapture = nullptr;

  // F1 opens the help; set by the main window.
  std::function<void()> ShowHelp;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void FillDeviceList();
  void FillCaptureList();
  void ShowState();
  DeviceSelection& sel_;
};

class QtDeviceSelector : public DeviceSelector {
 public:
  explicit QtDeviceSelector(QWidget* parent = nullptr) : parent_(parent) {}
  void ShowModal(DeviceSelection& selection) override;
  std::function<void()> ShowHelp;

 private:
  QWidget* parent_;
};

}  // namespace orvella
