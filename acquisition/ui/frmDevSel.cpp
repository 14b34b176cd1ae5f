/*
 * Builds the modal device-selection dialog over a DeviceSelection that holds all the state, so the
 * dialog only mirrors it and forwards the operator's actions. Row changes, OK, Cancel, Refresh and
 * Configure each call the matching DeviceSelection method. The dialog then either redraws through
 * FillDeviceList and ShowState or closes with done(). A second list of capture devices lets the
 * operator add one through AddCaptureDevice, after which the device list is reloaded.
 * QtDeviceSelector runs the dialog with exec() and clears the Hide hook that the constructor
 * installs.
 */
#include "acquisition/ui/frmDevSel.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

namespace orvella {

frmDevSel::frmDevSel(DeviceSelection& selection, const QIcon& icon, QWidget* parent)
    : QDialog(parent), sel_(selection) {
  setWindowTitle(DevSelTexts::kTitle);
  setModal(true);
  auto* grid = new QGridLayout(this);
  picIcon = new QLabel(this);
  if (!icon.isNull()) picIcon->setPixmap(icon.pixmap(32, 32));
  lbDevices = new QListWidget(this);
  lblWarn = new QLabel(DevSelTexts::kWarning, this);
  lblWarn->setWordWrap(true);
  Label1 = new QLabel(DevSelTexts::kSelectedDevice, this);
  lblSelDev = new QLabel(DevSelTexts::kNone, this);
  btnOk = new QPushButton(DevSelTexts::kAccept, this);
  btnCancel = new QPushButton(DevSelTexts::kCancel, this);
  btnRefresh = new QPushButton(DevSelTexts::kRefresh, this);
  btnConfig = new QPushButton(DevSelTexts::kConfig, this);
  // The warning lies under the list box and shows while the list is hidden.
  grid->addWidget(picIcon, 0, 0);
  grid->addWidget(lbDevices, 0, 1, 4, 1);
  grid->addWidget(lblWarn, 0, 1, 4, 1);
  grid->addWidget(btnOk, 0, 2);
  grid->addWidget(btnCancel, 1, 2);
  grid->addWidget(btnRefresh, 2, 2);
  grid->addWidget(btnConfig, 3, 2);
  grid->addWidget(Label1, 4, 0);
  grid->addWidget(lblSelDev, 4, 1, 1, 2);

  lblCapture = new QLabel(DevSelTexts::kCaptureTitle, this);
  tvCapture = new QTreeWidget(this);
  tvCapture->setRootIsDecorated(false);
  tvCapture->setHeaderLabels({"ALSA device", "Inputs", "Rates", "Description"});
  tvCapture->header()->setStretchLastSection(true);
  btnAddCapture = new QPushButton(DevSelTexts::kAddCapture, this);
  // Disabled until a row becomes current. FillCaptureList disables it again after each reload,
  // since clearing the tree leaves no current item.
  btnAddCapture->setEnabled(false);
  grid->addWidget(lblCapture, 5, 0, 1, 3);
  grid->addWidget(tvCapture, 6, 0, 1, 2);
  grid->addWidget(btnAddCapture, 6, 2, Qt::AlignTop);
  connect(tvCapture, &QTreeWidget::currentItemChanged, this,
          [this] { btnAddCapture->setEnabled(tvCapture->currentItem() != nullptr); });
  connect(btnAddCapture, &QPushButton::clicked, this, [this] {
    auto* item = tvCapture->currentItem();
    if (item == nullptr) return;
    // The top-level index equals the position in CaptureDevices, because FillCaptureList adds one
    // item per device in that order. An empty result means success; any other text is shown to the
    // operator and nothing is reloaded.
    const std::string failure = sel_.AddCaptureDevice(tvCapture->indexOfTopLevelItem(item));
    if (!failure.empty()) {
      QMessageBox::information(this, "Orvella", QString::fromStdString(failure));
      return;
    }
    FillDeviceList();
  });

  // Lets DeviceSelection hide the dialog. The lambda holds this window's pointer.
  sel_.Hide = [this] { hide(); };
  connect(lbDevices, &QListWidget::currentRowChanged, this, [this](int row) {
    sel_.SelectEntry(row);
    ShowState();
  });
  connect(btnOk, &QPushButton::clicked, this, [this] {
    sel_.Accept();
    done(Accepted);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    sel_.Cancel();
    done(Rejected);
  });
  connect(btnRefresh, &QPushButton::clicked, this, [this] {
    // Each model part is refreshed before its view is refilled, so both lists show the new state.
    sel_.Refresh();
    FillDeviceList();
    sel_.FillCaptureList();
    FillCaptureList();
  });
  connect(btnConfig, &QPushButton::clicked, this, [this] {
    sel_.RunConfiguration();
    done(Rejected);
  });
  // The first fill follows the same order as Refresh, but without refreshing first.
  FillDeviceList();
  sel_.FillCaptureList();
  FillCaptureList();
  resize(720, 400);
}

void frmDevSel::FillCaptureList() {
  tvCapture->clear();
  for (const auto& c : sel_.CaptureDevices()) {
    auto* item = new QTreeWidgetItem(tvCapture);
    item->setText(0, QString::fromStdString(c.pcm));
    item->setText(1, QString::fromStdString(acqlink::InputsText(c)));
    item->setText(2, QString::fromStdString(acqlink::RatesText(c)));
    item->setText(3, QString::fromStdString(c.description));
  }
  // An empty list gets one placeholder row, and the tree is disabled below so that this row can
  // never become current and enable the Add button.
  if (sel_.CaptureDevices().empty())
    new QTreeWidgetItem(tvCapture, QStringList{DevSelTexts::kNoCapture});
  // Only the first three columns are fitted to their text; the description column stretches over
  // the rest of the width.
  for (int col = 0; col < 3; ++col) tvCapture->resizeColumnToContents(col);
  btnAddCapture->setEnabled(false);
  tvCapture->setEnabled(!sel_.CaptureDevices().empty());
}

void frmDevSel::FillDeviceList() {
  // Blocks currentRowChanged while the list is rebuilt, so clear() and setCurrentRow() do not call
  // SelectEntry. ShowState is then called directly instead.
  const QSignalBlocker block(lbDevices);
  lbDevices->clear();
  for (const auto& e : sel_.Entries()) lbDevices->addItem(QString::fromStdString(e.name));
  // A negative SelectedRow leaves no row current.
  if (sel_.SelectedRow() >= 0) lbDevices->setCurrentRow(sel_.SelectedRow());
  ShowState();
}

void frmDevSel::ShowState() {
  // Exactly one of the list and the warning is visible, since both occupy the same grid cells.
  lbDevices->setVisible(sel_.ListVisible());
  lblWarn->setVisible(!sel_.ListVisible());
  lblSelDev->setText(QString::fromStdString(sel_.SelectedLabel()));
  btnOk->setEnabled(sel_.AcceptEnabled());
}

void frmDevSel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    if (ShowHelp) ShowHelp();
    // F1 is consumed even when no help handler is set, so it never reaches the dialog's default
    // key handling.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Reached through Escape or the window's close button; the buttons call done() directly and do not
// pass through here. A RunConfiguration result is kept.
void frmDevSel::reject() {
  // Closing the window counts as Cancel.
  if (sel_.SelResult != DeviceSelection::kRunConfiguration)
    sel_.SelResult = DeviceSelection::kCancelled;
  QDialog::reject();
}

void QtDeviceSelector::ShowModal(DeviceSelection& selection) {
  const QIcon icon = parent_ != nullptr ? parent_->windowIcon() : QIcon();
  frmDevSel window(selection, icon, parent_);
  window.ShowHelp = ShowHelp;
  window.exec();
  // exec() has returned and the window is destroyed at the end of this scope, so the hook is
  // cleared to keep later calls from reaching it.
  selection.Hide = nullptr;
}

}  // namespace orvella
