// "Orvella Projects": the project files around the open project, opened by a
// double-click. The main window owns the window, connects its signals and
// checks its Window-menu entry 8 while the window is open.
#pragma once

#include <QTreeWidget>
#include <QWidget>
#include <memory>

#include "auxiliary/core/ProjectBrowser.h"

namespace orvella {

class frmListView : public QWidget {
  Q_OBJECT

 public:
  // The browser first stands just below the main window's corner
  // (mainWindow may be null).
  frmListView(Project& m, QWidget* mainWindow = nullptr,
              std::unique_ptr<auxiliary::FolderReader> reader = nullptr);

  void Refresh_LView();
  void ApplyFrameColour(Long stored);

  QTreeWidget* LView() const { return LView_; }
  // A double-click on row (0-based, in the order shown).
  void LView_DblClick(int row);

 signals:
  // Before a double-clicked project is opened (the main window puts the path
  // into its file dialog and closes its acquisition devices) and after.
  void projectAboutToOpen(const QString& path);
  void projectOpened();
  void windowMenuCheckChanged(int entry, bool checked);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_Load();
  void Form_Unload();

  Project& m_;
  QWidget* mainWindow_;
  std::unique_ptr<auxiliary::FolderReader> reader_;
  QTreeWidget* LView_;
  bool loading_ = false;
};

}  // namespace orvella
