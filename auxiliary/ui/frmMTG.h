// "Machine Picture": the project's picture of the machine (JPEG, PNG or BMP),
// scaled to fill the window. The path lives in the project set-up; loading or
// removing a picture saves the set-up at once.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <functional>

#include "model/Project.h"

namespace orvella {

class frmMTG : public QWidget {
  Q_OBJECT

 public:
  // Shows the open dialog for a picture in a folder; returns the chosen
  // file, or an empty text when the user cancels.
  using FileChooser = std::function<QString(QWidget* parent, const QString& folder)>;

  explicit frmMTG(Project& m, QWidget* mainWindow = nullptr, FileChooser chooser = {});

  void showMTG();
  void PictureLoad();
  void PictureRemove();
  void ApplyFrameColour(Long stored);

  QLabel* imageMTG() const { return imageMTG_; }
  bool HasPicture() const { return !picture_.isNull(); }
  // The pop-up menu of the picture: 1 "Load Machine Picture", 2 "Remove
  // Machine Picture" (enabled exactly when a picture is shown).
  QMenu* mnuPUmtgFile() const { return popup_; }
  QMenu* mnuEdit() const { return edit_; }

  // The filter of the picture dialog.
  static QString PictureFilter();

 signals:
  // Item 2 of the picture menu; the main window mirrors it on its own menu.
  void pictureRemoveEnabledChanged(bool enabled);
  void windowMenuCheckChanged(int entry, bool checked);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowPicture(const QPixmap& picture);
  void SetRemoveEnabled(bool enabled);

  Project& m_;
  FileChooser chooser_;
  QMenuBar* menuBar_;
  QMenu* edit_;
  QMenu* popup_;
  QAction* popupRemove_;
  QLabel* imageMTG_;
  QPixmap picture_;
};

}  // namespace orvella
