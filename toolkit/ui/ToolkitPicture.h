// The illustration beside each toolkit calculator: a line drawing of the
// quantity being calculated, painted at any size.
#pragma once

#include <QWidget>

namespace orvella {

class ToolkitPicture : public QWidget {
 public:
  enum Kind { Trial, Split, Resolve, Chord, Runout, Arc, Tolerance, Flat, Round, Drill };

  explicit ToolkitPicture(Kind kind, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }
  QSize sizeHint() const override { return {300, 255}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_;
};

}  // namespace orvella
