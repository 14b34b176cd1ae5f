// frameVibData, the data area of the main window: the vibration data grid
// with the sensor-excitation note frameICP below it, which shows while the
// sensors' supply settles after a start.
#pragma once

#include <QFrame>
#include <string>

#include "model/Project.h"

class QLabel;

namespace orvella {

class DataGridView;

class DataGridArea : public QFrame {
 public:
  DataGridArea(Project& m, QWidget* parent);

  DataGridView* gridData() const { return gridData_; }
  QFrame* frameICP() const { return frameICP_; }
  // Shows the note with `text`, or hides it (keeping its last text).
  void ShowIcpNote(const std::string& text, bool visible);

 private:
  DataGridView* gridData_ = nullptr;
  QFrame* frameICP_ = nullptr;
  QLabel* lblICP_ = nullptr;
};

}  // namespace orvella
