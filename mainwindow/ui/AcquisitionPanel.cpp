#include "mainwindow/ui/AcquisitionPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvella {

AcquisitionPanel::AcquisitionPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("acquisitionPanel");
  CWButton1_ = new QPushButton("OFF", this);
  CWButton1_->setObjectName("CWButton1");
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
  QFont big = lblRPM_->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  lblRPM_->setFont(big);
  for (QLabel* l : {lblRPM_, lblDateTime_, lblStatus_}) l->setAlignment(Qt::AlignCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(switchTitle);
  column->addWidget(CWButton1_, 0, Qt::AlignHCenter);
  column->addWidget(lblRPM_);
  column->addStretch(1);
  column->addWidget(lblDateTime_);
  column->addWidget(lblStatus_);
}

void AcquisitionPanel::ShowSwitch(bool on) {
  CWButton1_->setChecked(on);
  CWButton1_->setText(on ? "ON" : "OFF");
}

}  // namespace orvella
