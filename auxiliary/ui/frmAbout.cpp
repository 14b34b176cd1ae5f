/*
 * Builds the About dialog in its constructor: the drawn program icon and version text on the first
 * row, the disclaimer in a group box across both columns, then the OK and System Info buttons.
 * System Info passes the launcher and the project's ui() to ShowSystemInfo. The launcher is either
 * the caller's, which must outlive the dialog, or a QtProgramLauncher that the dialog owns.
 */
#include "auxiliary/ui/frmAbout.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include "auxiliary/ui/QtProgramLauncher.h"

namespace orvella {

using namespace auxiliary;

QPixmap frmAbout::ProgramIcon(int size) {
  QPixmap icon(size, size);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  // Every size scales with size: the disc fills 84% of the square with an 8% margin on each side.
  const QRectF disc(size * 0.08, size * 0.08, size * 0.84, size * 0.84);
  p.setPen(QPen(QColor(0x30, 0x40, 0x60), size * 0.05));
  p.setBrush(QColor(0x9f, 0xb8, 0xd8));
  p.drawEllipse(disc);
  p.setBrush(QColor(0x30, 0x40, 0x60));
  p.drawEllipse(disc.center(), size * 0.09, size * 0.09);
  // The balance weight, at 45 degrees.
  const QPointF weight = disc.center() + QPointF(size * 0.27 * qCos(qDegreesToRadians(-45.0)),
                                                 size * 0.27 * qSin(qDegreesToRadians(-45.0)));
  // Qt's y axis grows downward and sin(-45°) is negative, so the weight sits up and to the right
  // of the centre; it is drawn without an outline.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xd0, 0x30, 0x20));
  p.drawEllipse(weight, size * 0.1, size * 0.1);
  return icon;
}

frmAbout::frmAbout(Project& m, QWidget* mainWindow, ProgramLauncher* launcher)
    : QDialog(mainWindow), m_(m), launcher_(launcher) {
  if (launcher_ == nullptr) {
    ownLauncher_ = std::make_unique<QtProgramLauncher>();
    launcher_ = ownLauncher_.get();
  }
  setObjectName("frmAbout");
  setWindowTitle(QString::fromStdString(AboutCaption()));

  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon(48));
  icon->setAlignment(Qt::AlignTop);
  lblTitle_ = new QLabel(QString::fromStdString(AboutVersionText()), this);
  lblTitle_->setObjectName("lblTitle");
  QFont titleFont = lblTitle_->font();
  titleFont.setBold(true);
  lblTitle_->setFont(titleFont);

  auto* frame = new QGroupBox("Disclaimer", this);
  lblDisclaimer_ = new QLabel(QString::fromStdString(AboutDisclaimerText()), frame);
  lblDisclaimer_->setObjectName("lblDisclaimer");
  lblDisclaimer_->setWordWrap(true);
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(lblDisclaimer_);

  cmdOK_ = new QPushButton("OK", this);
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setDefault(true);
  cmdSysInfo_ = new QPushButton("&System Info...", this);
  cmdSysInfo_->setObjectName("cmdSysInfo");
  // Not auto-default, so Enter presses OK rather than System Info.
  cmdSysInfo_->setAutoDefault(false);
  connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdSysInfo_, &QPushButton::clicked, this,
          [this] { ShowSystemInfo(*launcher_, m_.ui()); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0);
  grid->addWidget(lblTitle_, 0, 1);
  grid->addWidget(frame, 1, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdSysInfo_);
  grid->addLayout(buttons, 2, 0, 1, 2);
  // Column 1 takes all spare width, so the icon column stays at the pixmap's size.
  grid->setColumnStretch(1, 1);
  setMinimumWidth(460);
}

frmAbout::~frmAbout() = default;

}  // namespace orvella
