/*
 * Implements the Qt side of the desktop services. QtDesktop turns each question from the main
 * window into a modal Qt dialog and returns the operator's answer. QtClipboard puts report text on
 * the system clipboard, and MessageBoxOperator shows operator messages as boxes titled "Orvella".
 * Each dialog runs with exec(), so every call returns only after the operator has answered.
 * MessageBoxOperator picks a box's parent anew on each call, from whatever window is active at
 * that moment, and falls back to the main window it was given.
 */
#include "mainwindow/ui/Desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>

namespace orvella {

QString QtDesktop::AskOpenFileName(QWidget* parent, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, "Open Orvella File", folder, filter);
}

QString QtDesktop::AskCoefficientsFile(QWidget* parent, const QString& folder) {
  return QFileDialog::getOpenFileName(parent, "Balance from Stored Coefficients", folder,
                                      "Coefficients files (*.json);;All files (*)");
}

QString QtDesktop::AskSaveFileName(QWidget* parent, const QString& folder, const QString& filter) {
  // A dialog object is used rather than the static getSaveFileName because only the object lets a
  // default suffix be set, so a typed name such as "rotor" comes back as "rotor.orv".
  QFileDialog dialog(parent, "Orvella File", folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("orv");
  // Cancelling, or accepting with no file selected, gives an empty string, which is the "" the
  // interface promises for a cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

bool QtDesktop::AskPrinter(QWidget* parent, QPrinter& printer, int& copies) {
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The dialog's copy count is handed to us rather than to the printer, so
  // that every copy is a job of its own.
  copies = std::max(1, printer.copyCount());
  // The printer goes back to one copy per job, while `copies` carries the count the operator
  // chose, held at 1 or more by std::max.
  printer.setCopyCount(1);
  return true;
}

bool QtDesktop::OpenDocument(const QString& file) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void QtClipboard::SetText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

RefusedChoice QtDesktop::AskRefusedProject(QWidget* parent, const QString& text, bool canCancel) {
  QMessageBox box(QMessageBox::Critical, "Orvella", text, QMessageBox::NoButton, parent);
  QPushButton* copy = box.addButton("Open a Copy", QMessageBox::AcceptRole);
  QPushButton* fresh = box.addButton("New Project...", QMessageBox::ActionRole);
  // Cancel is offered only when `canCancel` is set; otherwise `cancel` stays null and the box
  // shows just the two choices.
  QPushButton* cancel = canCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
  box.setDefaultButton(copy);
  // Closing the box never leaves the program without a project.
  box.setEscapeButton(canCancel ? static_cast<QAbstractButton*>(cancel) : copy);
  box.exec();
  // Any close other than New Project or Cancel ends as Open a Copy, including Escape when there is
  // no Cancel button.
  if (box.clickedButton() == fresh) return RefusedChoice::NewProject;
  if (cancel != nullptr && box.clickedButton() == cancel) return RefusedChoice::Cancel;
  return RefusedChoice::OpenCopy;
}

namespace {
// Maps the program's message icons onto Qt's. None, and any value outside the listed cases, gives
// a box with no icon.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Critical:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}
}  // namespace

QWidget* MessageBoxOperator::BoxParent() const {
  // The window the operator works in raised the message: a dialog of the
  // main window, or one of its child windows, or the main window itself.
  QWidget* active = QApplication::activeModalWidget();
  // With no modal dialog open, the active top-level window is used instead, such as a child window
  // of the main window.
  if (active == nullptr) active = QApplication::activeWindow();
  // The loop climbs the active widget's parent chain and uses the active widget only if the main
  // window is that widget or one of its ancestors. With no active window, or no main window set,
  // the box falls back to parent_.
  for (const QWidget* w = active; w != nullptr && parent_ != nullptr; w = w->parentWidget())
    if (w == parent_) return active;
  return parent_;
}

void MessageBoxOperator::ShowMessage(const std::string& text, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), "Orvella", QString::fromStdString(text), QMessageBox::Ok,
                  BoxParent());
  box.exec();
}

bool MessageBoxOperator::AskYesNo(const std::string& text, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), "Orvella", QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, BoxParent());
  // Only Yes gives true; every other result of exec gives false.
  return box.exec() == QMessageBox::Yes;
}

}  // namespace orvella
