/*
 * A top-level window that holds the project's comments in one text box. Every edit is stored into
 * the project at once, the window's open state is recorded in the layout unless saving is
 * suppressed, and closing saves the layout.
 */
#include "auxiliary/ui/frmComments.h"

#include <QCloseEvent>

#include "auxiliary/core/AuxiliaryWindows.h"
#include "auxiliary/ui/WindowPlacement.h"
#include "model/ProjectFiles.h"

namespace orvella {

using namespace auxiliary;

namespace {
constexpr Long kMarginTwips = 60;
}

frmComments::frmComments(Project& m, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), m_(m), txtComments_(new QPlainTextEdit(this)) {
  setObjectName("frmComments");
  setWindowTitle("Notes and Comments");
  txtComments_->setObjectName("txtComments");
  // Connected before ShowComments runs, so loading the text already stores it through this slot.
  connect(txtComments_, &QPlainTextEdit::textChanged, this,
          [this] { StoreComments(m_, txtComments_->toPlainText().toStdString()); });
  ApplyFrameColour(m_.DisplayPrefs.FrameColor);
  RestoreLocation();
  ShowComments();
}

void frmComments::ApplyFrameColour(Long stored) {
  SetBackground(*this, stored);
}

void frmComments::RestoreLocation() {
  loading_ = true;
  // With saving suppressed, loading_ stays true, and resizeEvent then leaves the text box where it
  // is.
  if (m_.Run().SuppressSave()) return;
  m_.WindowLayout.CommentsOpen = kTrue;
  loading_ = false;
  LayoutText();
}

void frmComments::ShowComments() {
  // Setting the text counts as a change: the comment date becomes now.
  txtComments_->setPlainText(QString::fromStdString(auxiliary::ShowComments(m_)));
  StoreComments(m_, txtComments_->toPlainText().toStdString());
}

void frmComments::LayoutText() {
  // 60 twips are 4 px. A window whose inner width or height leaves no positive size after the 8 px
  // of margins keeps the text box's old size in that direction.
  const int margin = PixelsOfTwips(kMarginTwips);
  txtComments_->move(margin, margin);
  const int w = width() - 2 * margin, h = height() - 2 * margin;
  txtComments_->resize(w > 0 ? w : txtComments_->width(), h > 0 ? h : txtComments_->height());
}

void frmComments::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (loading_) return;
  LayoutText();
}

void frmComments::closeEvent(QCloseEvent* event) {
  if (!m_.Run().SuppressSave()) m_.WindowLayout.CommentsOpen = kFalse;
  SaveWindowLayoutOnClose(m_);
  emit windowMenuCheckChanged(6, false);
  event->accept();
}

}  // namespace orvella
