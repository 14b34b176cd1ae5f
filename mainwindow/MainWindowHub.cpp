#include "MainWindowHub.h"

#include "frmToolkit.h"

namespace orvella {

MainWindowHub::MainWindowHub(Model& m, QWidget* owner, std::function<void(ChildWindow)> closed)
    : WindowHub(m, owner), closed_(std::move(closed)) {}

MainWindowHub::~MainWindowHub() {
  if (toolkit_) delete toolkit_.data();
}

bool MainWindowHub::IsOpen(ChildWindow w) const {
  if (w == ChildWindow::Toolkit) return toolkit_ && toolkit_->isVisible();
  return WindowHub::IsOpen(w);
}

void MainWindowHub::Show(ChildWindow w) {
  if (w != ChildWindow::Toolkit) return WindowHub::Show(w);
  if (!toolkit_) {
    // Top-level and independent of the main window, deleted when closed.
    toolkit_ = new frmToolkit(m_);
    toolkit_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(toolkit_, &frmToolkit::toolkitClosed, toolkit_, [this] {
      if (closed_) closed_(ChildWindow::Toolkit);
    });
  }
  toolkit_->show();
  toolkit_->raise();
}

void MainWindowHub::Close(ChildWindow w) {
  if (w != ChildWindow::Toolkit) return WindowHub::Close(w);
  if (toolkit_) toolkit_->close();
}

}  // namespace orvella
