// The desktop services the main window uses: file and print dialogs,
// message boxes, and opening documents. Tests replace them with recorders,
// so no dialog blocks a headless run and no outside program is started.
#pragma once

#include <QString>

#include "balance/Clipboard.h"
#include "mainwindow/core/FileCommands.h"
#include "model/Services.h"

class QPrinter;
class QWidget;

namespace orvella {

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // The chosen file name, or "" when the dialog was cancelled. `filter` is a
  // Qt name filter; a save dialog asks before replacing a file.
  virtual QString AskOpenFileName(QWidget* parent, const QString& folder,
                                  const QString& filter) = 0;
  virtual QString AskSaveFileName(QWidget* parent, const QString& folder,
                                  const QString& filter) = 0;
  // The coefficients file of "Balance from Stored Coefficients"; by default
  // the open-file question with that filter.
  virtual QString AskCoefficientsFile(QWidget* parent, const QString& folder) {
    return AskOpenFileName(parent, folder, "Coefficients files (*.json);;All files (*)");
  }
  // The print dialog for `printer`; false when cancelled. `copies` is the
  // number of copies the operator asked for.
  virtual bool AskPrinter(QWidget* parent, QPrinter& printer, int& copies) = 0;
  // Opens a file with the program the desktop associates with it.
  virtual bool OpenDocument(const QString& file) = 0;
  // What to do about a project file refused on opening (`text` says why and
  // asks): a copy of what can be read, a new project, or, when `canCancel`,
  // the project that was open.
  virtual RefusedChoice AskRefusedProject(QWidget* parent, const QString& text, bool canCancel) = 0;
};

// Qt's dialogs and QDesktopServices.
class QtDesktop : public DesktopServices {
 public:
  QString AskOpenFileName(QWidget* parent, const QString& folder, const QString& filter) override;
  QString AskSaveFileName(QWidget* parent, const QString& folder, const QString& filter) override;
  QString AskCoefficientsFile(QWidget* parent, const QString& folder) override;
  bool AskPrinter(QWidget* parent, QPrinter& printer, int& copies) override;
  bool OpenDocument(const QString& file) override;
  RefusedChoice AskRefusedProject(QWidget* parent, const QString& text, bool canCancel) override;
};

// The system clipboard, for the balance report's text.
class QtClipboard : public Clipboard {
 public:
  void SetText(const std::string& text) override;
};

// Operator messages as modal message boxes titled "Orvella", over the
// window that raised them: the main window (`parent`), or its dialog or
// child window the operator works in.
class MessageBoxOperator : public Operator {
 public:
  explicit MessageBoxOperator(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, MessageIcon icon) override;

 private:
  QWidget* BoxParent() const;
  QWidget* parent_;
};

}  // namespace orvella
