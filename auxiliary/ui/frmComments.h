// "Notes and Comments": a view of the project's five comment lines. Every
// change of the text is stored in the project record at once; the project
// file receives it with the next save of the set-up.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include "model/Project.h"

namespace orvella {

class frmComments : public QWidget {
  Q_OBJECT

 public:
  explicit frmComments(Project& m, QWidget* mainWindow = nullptr);

  void ApplyFrameColour(Long stored);
  QPlainTextEdit* txtComments() const { return txtComments_; }

 signals:
  void windowMenuCheckChanged(int entry, bool checked);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void RestoreLocation();
  void ShowComments();
  void LayoutText();

  Project& m_;
  QPlainTextEdit* txtComments_;
  bool loading_ = false;
};

}  // namespace orvella
