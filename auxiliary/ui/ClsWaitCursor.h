// The hourglass pointer for the lifetime of an object: creating one shows the
// hourglass, destroying it brings back the pointer that was in force before.
// Pointers are named by their screen codes: 0 the default pointer, 11 the
// hourglass, 13 the arrow with an hourglass.
#pragma once

#include <QPointer>
#include <QWidget>

namespace orvella {

class ClsWaitCursor {
 public:
  static constexpr int kDefault = 0;
  static constexpr int kHourglass = 11;
  static constexpr int kArrowHourglass = 13;

  ClsWaitCursor();
  ~ClsWaitCursor();
  ClsWaitCursor(const ClsWaitCursor&) = delete;
  ClsWaitCursor& operator=(const ClsWaitCursor&) = delete;

  // The screen's pointer, set or read directly (a caller sets 0 before it
  // shows a dialog and 11 afterwards).
  static void cursor(int code);
  static int cursor();

  // Captures the mouse for a live, visible window; does nothing otherwise.
  void Show(QWidget* window = nullptr);

 private:
  int saved_;
  QPointer<QWidget> captured_;
  bool capturing_ = false;
};

}  // namespace orvella
