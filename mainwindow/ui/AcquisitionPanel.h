// The acquisition side of the control frame: the "Acquisition Switch"
// CWButton1 under its title, the speed lblRPM below it, the device in use
// lblDevice with its "Select Device..." button, and the date lblDateTime
// and status lblStatus at the foot. The main window connects the buttons
// to its handlers and writes the labels.
#pragma once

#include <QWidget>
#include <string>

class QLabel;
class QPushButton;

namespace orvella {

class AcquisitionPanel : public QWidget {
 public:
  explicit AcquisitionPanel(QWidget* parent);

  // The switch shows "ON" and pressed, or "OFF".
  void ShowSwitch(bool on);
  // "Device: NAME", or that the start asks for one; nothing for a
  // hardware without devices to choose.
  void ShowDevice(const std::string& name, bool choosable);

  QPushButton* CWButton1() const { return CWButton1_; }
  QLabel* lblRPM() const { return lblRPM_; }
  QLabel* lblDateTime() const { return lblDateTime_; }
  QLabel* lblStatus() const { return lblStatus_; }
  QLabel* lblDevice() const { return lblDevice_; }
  QPushButton* cmdSelectDevice() const { return cmdSelectDevice_; }

 private:
  QPushButton* CWButton1_ = nullptr;
  QLabel* lblRPM_ = nullptr;
  QLabel* lblDateTime_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QLabel* lblDevice_ = nullptr;
  QPushButton* cmdSelectDevice_ = nullptr;
};

}  // namespace orvella
