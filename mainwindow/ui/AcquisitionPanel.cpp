/*
 * Builds the acquisition column of the control frame in one vertical layout and lets the main
 * window set what the switch and the device label show. The constructor gives every child this
 * panel as its Qt parent and an object name, so the widgets go with the panel and can be found by
 * name. ShowSwitch and ShowDevice only change widgets the constructor made.
 */
#include "mainwindow/ui/AcquisitionPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvella {

AcquisitionPanel::AcquisitionPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("acquisitionPanel");
  CWButton1_ = new QPushButton("OFF", this);
  CWButton1_->setObjectName("CWButton1");
  // The switch is checkable so its pressed look can follow the acquisition state; ShowSwitch sets
  // that state and the caption together.
  CWButton1_->setCheckable(true);
  CWButton1_->setMinimumHeight(44);
  CWButton1_->setMaximumWidth(220);
  auto* switchTitle = new QLabel("Acquisition Switch", this);
  switchTitle->setAlignment(Qt::AlignCenter);
  lblRPM_ = new QLabel(this);
  lblRPM_->setObjectName("lblRPM");
  lblDateTime_ = new QLabel(this);
  lblDateTime_->setObjectName("lblDateTime");
  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setWordWrap(true);
  // A long status text wraps in the switch's column instead of widening it
  // (and narrowing the data grid) while it shows.
  lblStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The device the switch acquires from, so a start never reads another
  // device than the operator expects (a recording replayed again).
  lblDevice_ = new QLabel(this);
  lblDevice_->setObjectName("lblDevice");
  lblDevice_->setWordWrap(true);
  lblDevice_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lblDevice_->setAlignment(Qt::AlignCenter);
  cmdSelectDevice_ = new QPushButton("Select Device...", this);
  cmdSelectDevice_->setObjectName("cmdSelectDevice");
  cmdSelectDevice_->setToolTip("Choose the device acquisition reads from");
  QFont big = lblRPM_->font();
  // The speed label gets 1.4 times its default point size, in bold; a 9-point default becomes 12.6
  // points.
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  lblRPM_->setFont(big);
  for (QLabel* l : {lblRPM_, lblDateTime_, lblStatus_}) l->setAlignment(Qt::AlignCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(switchTitle);
  column->addWidget(CWButton1_, 0, Qt::AlignHCenter);
  column->addWidget(lblRPM_);
  // The stretch takes the spare height, so the switch and speed stay at the top and the device,
  // date and status stay at the foot.
  column->addStretch(1);
  column->addWidget(lblDevice_);
  column->addWidget(cmdSelectDevice_, 0, Qt::AlignHCenter);
  column->addWidget(lblDateTime_);
  column->addWidget(lblStatus_);
}

void AcquisitionPanel::ShowDevice(const std::string& name, bool choosable) {
  // The device label and its button show only when the hardware has devices to choose. The text is
  // set either way, so it is current once they show.
  lblDevice_->setVisible(choosable);
  cmdSelectDevice_->setVisible(choosable);
  lblDevice_->setText(name.empty() ? QString("Device: chosen at the start")
                                   : "Device: " + QString::fromStdString(name));
}

void AcquisitionPanel::ShowSwitch(bool on) {
  CWButton1_->setChecked(on);
  CWButton1_->setText(on ? "ON" : "OFF");
}

}  // namespace orvella
