// "Report": a read-only window of the program's own that shows a report file
// when the desktop has no viewer for it (or the viewer could not show it),
// with Copy (the whole text to the clipboard), Save As (the file's bytes to
// another file) and Print. The dialogs are passed in, so tests drive the
// window without a modal dialog.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <optional>

#include "auxiliary/ui/ReportPdf.h"

class QPrinter;

namespace orvella {

struct ReportViewDialogs {
  // The file to save a copy in, or "" when cancelled; `suggested` is the
  // report's own path.
  std::function<QString(QWidget*, const QString& suggested)> saveName;
  // Sets `printer` up; false when cancelled.
  std::function<bool(QWidget*, QPrinter& printer)> printer;
  // The PDF file to write, or "" when cancelled.
  std::function<QString(QWidget*, const QString& suggested)> pdfName;
  // A failure the operator is told of.
  std::function<void(QWidget*, const QString&)> warn;
};

class frmReportView : public QDialog {
  Q_OBJECT

 public:
  // Reads the report at `path`; null entries of `dialogs` are Qt's own.
  explicit frmReportView(const QString& path, QWidget* owner = nullptr,
                         ReportViewDialogs dialogs = {});

  // A window of its own, deleted when closed, shown at once. A report that
  // came from a solution brings that solution's plot for its PDF.
  static frmReportView* Open(const QString& path, QWidget* owner = nullptr,
                             std::optional<ReportPlot> plot = {});

  // The polar plot its PDF ends with; none for a report without one.
  void SetPlot(std::optional<ReportPlot> plot) { plot_ = std::move(plot); }
  bool HasPlot() const { return plot_.has_value(); }
  // The dialogs in use; tests replace them on a window opened for them.
  ReportViewDialogs& Dialogs() { return dialogs_; }

  void cmdCopy_Click();
  void cmdSaveAs_Click();
  void cmdPrint_Click();
  void cmdPdf_Click();

  QPlainTextEdit* txtReport() const { return txtReport_; }
  QLabel* lblFile() const { return lblFile_; }
  QPushButton* cmdCopy() const { return cmdCopy_; }
  QPushButton* cmdSaveAs() const { return cmdSaveAs_; }
  QPushButton* cmdPrint() const { return cmdPrint_; }
  QPushButton* cmdPdf() const { return cmdPdf_; }

 private:
  QString path_;
  QByteArray bytes_;  // the file as read: Save As writes these
  ReportViewDialogs dialogs_;
  std::optional<ReportPlot> plot_;
  QLabel* lblFile_;
  QPlainTextEdit* txtReport_;
  QPushButton* cmdCopy_;
  QPushButton* cmdSaveAs_;
  QPushButton* cmdPrint_;
  QPushButton* cmdPdf_;
};

}  // namespace orvella
