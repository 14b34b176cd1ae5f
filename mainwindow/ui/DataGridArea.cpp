/*
 * Lays out the vibration data grid above a note frame that starts hidden; ShowIcpNote sets the
 * note's text and shows it or hides it.
 */
#include "mainwindow/ui/DataGridArea.h"

#include <QLabel>
#include <QVBoxLayout>

#include "mainwindow/ui/DataGridView.h"

namespace orvella {

DataGridArea::DataGridArea(Project& m, QWidget* parent) : QFrame(parent) {
  setObjectName("frameVibData");
  setFrameShape(QFrame::StyledPanel);
  gridData_ = new DataGridView(m, this);
  frameICP_ = new QFrame(this);
  frameICP_->setObjectName("frameICP");
  auto* icp = new QVBoxLayout(frameICP_);
  lblICP_ = new QLabel("NOTE:  ICP is charging, be afraid, be very afraid....", frameICP_);
  lblICP_->setObjectName("lblICP");
  lblICP_->setWordWrap(true);
  icp->addWidget(lblICP_);
  frameICP_->hide();
  auto* vib = new QVBoxLayout(this);
  vib->setContentsMargins(4, 4, 4, 4);
  // A stretch of 1 gives the grid all the spare height, and the note keeps its own height below
  // it.
  vib->addWidget(gridData_, 1);
  vib->addWidget(frameICP_);
}

void DataGridArea::ShowIcpNote(const std::string& text, bool visible) {
  if (visible) lblICP_->setText(QString::fromStdString(text));
  frameICP_->setVisible(visible);
}

}  // namespace orvella
