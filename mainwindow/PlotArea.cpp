/*
 * Builds the main window's plot region from Qt widgets and layouts: three PlotPlaceholder frames
 * stand where the polar, time and spectrum graphs will be, with a column of tool buttons beside
 * the polar one. The constructor only assembles and names the widgets. Nothing here connects a
 * click or reads the model, and Qt parenting owns every child widget.
 */
#include "PlotArea.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvella {

PlotPlaceholder::PlotPlaceholder(const QString& title, QWidget* parent)
    : QFrame(parent), title_(title) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setMinimumSize(160, 120);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void PlotPlaceholder::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1, Qt::DashLine));
  // QRect's right and bottom are inclusive, and a stroked rectangle is one pen width larger, so -9
  // leaves the same 8-pixel margin on every side: at 160 wide, 0..159 becomes 8..150 and the
  // dashed line covers 8..151, leaving 152..159 clear.
  painter.drawRect(rect().adjusted(8, 8, -9, -9));
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawText(rect(), Qt::AlignCenter, title_);
}

namespace {
QPushButton* ToolButton(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // Tool buttons never take keyboard focus, so a click on one leaves focus where it was.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}
}  // namespace

PlotArea::PlotArea(Model& m, QWidget* parent) : QWidget(parent), m_(m) {
  framePolar_ = new QGroupBox("Polar Display", this);
  framePolar_->setObjectName("framePolar");

  framePolarTB_ = new QWidget(framePolar_);
  framePolarTB_->setObjectName("framePolarTB");
  auto* tb = new QVBoxLayout(framePolarTB_);
  tb->setContentsMargins(0, 0, 0, 0);
  tb->setSpacing(3);
  cmdApplyRunOut_ = ToolButton("cmdApplyRunOut", "Apply Runout\nCorrection", framePolarTB_);
  cmdApplyRunOut_->setToolTip("Apply Runout Compensation");
  cmdLog_ = ToolButton("cmdLog", "Log Scale", framePolarTB_);
  cmdAnnData_ = ToolButton("cmdAnnData", "Data\nAnnotation", framePolarTB_);
  tb->addWidget(cmdApplyRunOut_);
  tb->addWidget(cmdLog_);
  tb->addWidget(cmdAnnData_);
  const char* scales[] = {"Instrument Scale", "Auto Scale", "User Scale"};
  for (int i = 0; i < 3; ++i) {
    // Spaces become line breaks, so each label stands on two lines in the narrow column; for
    // example, "Auto Scale" shows as Auto over Scale.
    cmdPScale_[i] = ToolButton(QString("cmdPScale_%1").arg(i + 1),
                               QString(scales[i]).replace(' ', '\n'), framePolarTB_);
    cmdPScale_[i]->setVisible(i == 0);  // only the current scale mode's button
    tb->addWidget(cmdPScale_[i]);
  }
  auto* channels = new QGridLayout;
  channels->setSpacing(2);
  for (int k = 0; k < 8; ++k) {
    cmdPChnl_[k] =
        ToolButton(QString("cmdPChnl_%1").arg(k + 1), QString::number(k + 1), framePolarTB_);
    cmdPChnl_[k]->setFixedWidth(34);
    // Two columns of channel buttons: k / 2 is the row and k % 2 the column, so channels 1 and 2
    // share row 0, and 7 and 8 share row 3.
    channels->addWidget(cmdPChnl_[k], k / 2, k % 2);
  }
  tb->addLayout(channels);
  frameUScale_ = new QFrame(framePolarTB_);
  frameUScale_->setObjectName("frameUScale");
  auto* us = new QVBoxLayout(frameUScale_);
  us->setContentsMargins(0, 0, 0, 0);
  txtUScale_ = new QLineEdit(frameUScale_);
  txtUScale_->setObjectName("txtUScale");
  txtUScale_->setAlignment(Qt::AlignCenter);
  us->addWidget(txtUScale_);
  // The user-scale entry starts hidden, so it takes no room in the column until it is shown.
  frameUScale_->hide();
  tb->addWidget(frameUScale_);
  tb->addStretch(1);
  framePolarTB_->setFixedWidth(96);

  cwgPolar_ = new PlotPlaceholder("Polar plot", framePolar_);
  cwgPolar_->setObjectName("cwgPolar");
  auto* polar = new QHBoxLayout(framePolar_);
  polar->setContentsMargins(6, 6, 6, 6);
  polar->addWidget(framePolarTB_);
  polar->addWidget(cwgPolar_, 1);

  lblPRun_ = new QLabel("Balance Run and Vibration Data...", this);
  lblPRun_->setObjectName("lblPRun");
  lblPRun_->setWordWrap(true);
  lblPRun_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblPRun_->setMinimumHeight(48);

  auto* left = new QVBoxLayout;
  left->addWidget(framePolar_, 1);
  left->addWidget(lblPRun_);

  cwgTime_ = new PlotPlaceholder("Time plot", this);
  cwgTime_->setObjectName("cwgTime");
  cwgSpec_ = new PlotPlaceholder("Spectrum plot", this);
  cwgSpec_->setObjectName("cwgSpec");
  auto* right = new QVBoxLayout;
  right->addWidget(cwgTime_, 1);
  right->addWidget(cwgSpec_, 1);

  auto* all = new QHBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  // Spare width splits 5 to 6 between the polar side and the right-hand column, where the time and
  // spectrum plots share their height equally.
  all->addLayout(left, 5);
  all->addLayout(right, 6);
}

}  // namespace orvella
