/*
 * Switches the application's override pointer by screen code and keeps the last code set in a
 * file-level variable. A ClsWaitCursor saves that code when it is constructed and puts it back
 * when it is destroyed, so nested objects restore in reverse order.
 */
#include "auxiliary/ui/ClsWaitCursor.h"

#include <QGuiApplication>

namespace orvella {

namespace {

int screenPointer = ClsWaitCursor::kDefault;

}  // namespace

void ClsWaitCursor::cursor(int code) {
  screenPointer = code;
  // One override at most: the screen has one pointer, not a stack of them.
  if (code == kDefault) {
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
    return;
  }
  // Any code other than 0, 11 and 13 gives the plain arrow.
  const QCursor shape(code == kHourglass        ? Qt::WaitCursor
                      : code == kArrowHourglass ? Qt::BusyCursor
                                                : Qt::ArrowCursor);
  if (QGuiApplication::overrideCursor() != nullptr)
    QGuiApplication::changeOverrideCursor(shape);
  else
    QGuiApplication::setOverrideCursor(shape);
}

int ClsWaitCursor::cursor() {
  return screenPointer;
}

ClsWaitCursor::ClsWaitCursor() : saved_(cursor()) {
  cursor(kHourglass);
}

ClsWaitCursor::~ClsWaitCursor() {
  cursor(saved_);
  // captured_ becomes null once the window is destroyed, and the release is then skipped.
  if (capturing_ && captured_ != nullptr) captured_->releaseMouse();
}

void ClsWaitCursor::Show(QWidget* window) {
  if (window == nullptr || !window->isVisible()) return;
  window->grabMouse();
  captured_ = window;
  capturing_ = true;
}

}  // namespace orvella
