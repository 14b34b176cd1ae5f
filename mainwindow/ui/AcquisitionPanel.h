// The acquisition side of the control frame: the "Acquisition Switch"
// CWButton1 under its title, the speed lblRPM below it, and the date
// lblDateTime and status lblStatus at the foot. The main window connects
// the switch to CWButton1_Click and writes the labels.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvella {

class AcquisitionPanel : public QWidget {
 public:
  explicit AcquisitionPanel(QWidget* parent);

  // The switch shows "ON" and pressed, or "OFF".
  void ShowSwitch(bool on);

  QPushButton* CWButton1() const { return CWButton1_; }
  QLabel* lblRPM() const { return lblRPM_; }
  QLabel* lblDateTime() const { return lblDateTime_; }
  QLabel* lblStatus() const { return lblStatus_; }

 private:
  QPushButton* CWButton1_ = nullptr;
  QLabel* lblRPM_ = nullptr;
  QLabel* lblDateTime_ = nullptr;
  QLabel* lblStatus_ = nullptr;
};

}  // namespace orvella
