/*
 * Shows the project's machine picture in a window whose Edit menu and right-click pop-up both lead
 * to PictureLoad and PictureRemove. The constructor places and colours the window, then showMTG
 * asks CheckStoredPicture which of three states the stored path is in. Loading decodes the chosen
 * file first and stores its path only when it is a picture; removing stores an empty path.
 * SetRemoveEnabled keeps the pop-up's Remove entry and the main window's mirror of it in step with
 * what is shown.
 */
#include "auxiliary/ui/frmMTG.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "auxiliary/core/AuxiliaryWindows.h"
#include "auxiliary/ui/WindowPlacement.h"
#include "model/ProjectFiles.h"

namespace orvella {

using namespace auxiliary;

namespace {

// The designed rectangle (height, width, top, left in twips).
constexpr WindowRect kDesigned{4200, 5600, 315, 315};

// Auto-transform applies the orientation a JPEG records, so camera pictures stand upright. The
// error text is filled only on failure and only when asked for.
QPixmap ReadPicture(const QString& path, QString* error = nullptr) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull() && error) *error = reader.errorString();
  return QPixmap::fromImage(image);
}

// Returns an empty string when the dialog is cancelled.
QString DefaultChooser(QWidget* parent, const QString& folder) {
  return QFileDialog::getOpenFileName(parent, "Open", folder, frmMTG::PictureFilter());
}

}  // namespace

// Both letter cases are listed so the filter matches on case-sensitive file systems.
QString frmMTG::PictureFilter() {
  return "Picture Files (*.jpg *.jpeg *.png *.bmp *.JPG *.JPEG *.PNG *.BMP)";
}

namespace {

// The machine picture as large as the window allows, centred, in its own
// proportions: a label's scaled contents would stretch it to the window's.
class PictureLabel : public QLabel {
 protected:
  void paintEvent(QPaintEvent* event) override {
    const QPixmap shown = pixmap();
    if (shown.isNull()) return QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 400 x 300 picture in a 200 x 200 area becomes 200 x 150, centred with 25-pixel bands above
    // and below.
    QRect target(QPoint(0, 0), shown.size().scaled(contentsRect().size(), Qt::KeepAspectRatio));
    target.moveCenter(contentsRect().center());
    painter.drawPixmap(target, shown);
  }
};

}  // namespace

// imageMTG_ starts without a parent; adding it to the layout makes this window its parent.
frmMTG::frmMTG(Project& m, QWidget* mainWindow, FileChooser chooser)
    : QWidget(mainWindow, Qt::Window),
      m_(m),
      chooser_(chooser ? std::move(chooser) : FileChooser(DefaultChooser)),
      menuBar_(new QMenuBar(this)),
      edit_(menuBar_->addMenu("&Edit")),
      popup_(new QMenu(this)),
      imageMTG_(new PictureLabel) {
  setObjectName("frmMTG");
  setWindowTitle("Machine Picture");
  edit_->setObjectName("mnuEdit");
  edit_->addAction("Add Machine Picture", this, &frmMTG::PictureLoad);
  edit_->addAction("Remove Machine Picture", this, &frmMTG::PictureRemove);
  popup_->setObjectName("mnuPUmtgFile");
  popup_->addAction("Load Machine Picture", this, &frmMTG::PictureLoad);
  popupRemove_ = popup_->addAction("Remove Machine Picture", this, &frmMTG::PictureRemove);
  imageMTG_->setObjectName("imageMTG");
  // The Ignored policy and 1 x 1 minimum keep a large picture from forcing the window's size, so
  // the window can be shrunk freely.
  imageMTG_->setMinimumSize(1, 1);
  imageMTG_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  imageMTG_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menuBar_);
  layout->addWidget(imageMTG_);
  PlaceWindow(*this, kDesigned);
  ApplyFrameColour(m_.DisplayPrefs.FrameColor);
  showMTG();
}

void frmMTG::ApplyFrameColour(Long stored) {
  SetBackground(*this, stored);
}

void frmMTG::showMTG() {
  // Under SuppressSave nothing is shown and PictureOpen is left alone, matching closeEvent, which
  // then leaves it alone too.
  if (m_.Run().SuppressSave()) return;
  std::string path;
  switch (CheckStoredPicture(m_, path)) {
    case PictureOnOpen::Missing:
      m_.ui().ShowMessage(MissingPictureMessage());
      ShowPicture({});
      SetRemoveEnabled(false);
      break;
    case PictureOnOpen::Show:
      // A file that is there but holds no picture shows an empty image; the
      // path stays, so it can be removed.
      ShowPicture(ReadPicture(QString::fromStdString(path)));
      SetRemoveEnabled(true);
      break;
    case PictureOnOpen::None:
      ShowPicture({});
      SetRemoveEnabled(false);
      break;
  }
  // Set for each of the three states, so the layout records the window as open.
  m_.WindowLayout.PictureOpen = kTrue;
}

void frmMTG::PictureLoad() {
  const QString folder = QString::fromStdString(PictureDialogFolder(m_));
  const QString chosen = chooser_(this, folder);
  if (chosen.isEmpty()) return;  // cancelled: nothing changes
  QString error;
  const QPixmap picture = ReadPicture(chosen, &error);
  if (picture.isNull()) {
    // Not a picture: the project keeps its picture, and the operator is told.
    m_.ui().ShowMessage(NotAPictureMessage(chosen.toStdString(), error.toStdString()),
                        MessageIcon::Exclamation);
    return;
  }
  // The path is stored only after the picture decoded, so a failed load never replaces the
  // project's picture.
  StorePicture(m_, chosen.toStdString());
  ShowPicture(picture);
  SetRemoveEnabled(true);
}

void frmMTG::PictureRemove() {
  // The view is cleared, the path emptied and Remove disabled, leaving all three in the "no
  // picture" state.
  ShowPicture({});
  StorePicture(m_, "");
  SetRemoveEnabled(false);
}

void frmMTG::ShowPicture(const QPixmap& picture) {
  picture_ = picture;
  if (picture.isNull())
    imageMTG_->clear();
  else
    imageMTG_->setPixmap(picture);
}

void frmMTG::SetRemoveEnabled(bool enabled) {
  popupRemove_->setEnabled(enabled);
  emit pictureRemoveEnabledChanged(enabled);
}

bool frmMTG::eventFilter(QObject* watched, QEvent* event) {
  // Only a right-button press on the picture is consumed; other buttons and events pass on to
  // QWidget.
  if (watched == imageMTG_ && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      popup_->popup(mouse->globalPosition().toPoint());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmMTG::closeEvent(QCloseEvent* event) {
  if (!m_.Run().SuppressSave()) m_.WindowLayout.PictureOpen = kFalse;
  SaveWindowLayoutOnClose(m_);
  // Entry 5 of the main window's Window menu is unchecked whether or not PictureOpen was cleared.
  emit windowMenuCheckChanged(5, false);
  event->accept();
}

}  // namespace orvella
