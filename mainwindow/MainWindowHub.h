// The desktop program's window hub: the child windows that are built so far
// are opened here; the others keep the placeholder behaviour of WindowHub.
#pragma once

#include <QPointer>
#include <functional>

#include "WindowHub.h"

namespace orvella {

class frmToolkit;

class MainWindowHub : public WindowHub {
 public:
  // `closed` is told when a child window closes by itself, so the main
  // window can clear its menu check.
  MainWindowHub(Model& m, QWidget* owner, std::function<void(ChildWindow)> closed);
  ~MainWindowHub() override;

  bool IsOpen(ChildWindow w) const override;
  void Show(ChildWindow w) override;
  void Close(ChildWindow w) override;

 private:
  std::function<void(ChildWindow)> closed_;
  QPointer<frmToolkit> toolkit_;
};

}  // namespace orvella
