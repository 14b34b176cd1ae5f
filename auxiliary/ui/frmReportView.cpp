/*
 * Builds a read-only report window. The constructor reads the file once into bytes_, shows it as
 * UTF-8 with CRLF folded to LF in a fixed-width font, and enables Save As and PDF only when bytes
 * were read. Each button handler asks dialogs_ for a target or printer, returns quietly on cancel
 * and reports failure through dialogs_.warn. Open is the usual entry: it creates a self-deleting
 * window, attaches the optional plot and brings the window to the front.
 */
#include "auxiliary/ui/frmReportView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QVBoxLayout>

#include "auxiliary/ui/ReportPdf.h"

namespace orvella {

namespace {

QString AskSaveName(QWidget* parent, const QString& suggested) {
  return QFileDialog::getSaveFileName(parent, "Save Report As", suggested,
                                      "Text Files (*.txt);;All Files (*)");
}

bool AskPrinter(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

QString AskPdfName(QWidget* parent, const QString& suggested) {
  QString name = suggested;
  // The ".txt" ending is swapped for ".pdf", so "report.TXT" suggests "report.pdf", while "a.log"
  // suggests "a.log.pdf".
  if (name.endsWith(".txt", Qt::CaseInsensitive)) name.chop(4);
  return QFileDialog::getSaveFileName(parent, "Save Report as PDF", name + ".pdf",
                                      "PDF Files (*.pdf);;All Files (*)");
}

void Warn(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, "Orvella", text);
}

}  // namespace

frmReportView::frmReportView(const QString& path, QWidget* owner, ReportViewDialogs dialogs)
    : QDialog(owner),
      path_(path),
      dialogs_(std::move(dialogs)),
      lblFile_(new QLabel(this)),
      txtReport_(new QPlainTextEdit(this)),
      cmdCopy_(new QPushButton("&Copy", this)),
      cmdSaveAs_(new QPushButton("Save &As...", this)),
      cmdPrint_(new QPushButton("&Print...", this)),
      cmdPdf_(new QPushButton("P&DF...", this)) {
  // Only empty entries are filled, so tests can replace any subset of the dialogs.
  if (!dialogs_.saveName) dialogs_.saveName = AskSaveName;
  if (!dialogs_.pdfName) dialogs_.pdfName = AskPdfName;
  if (!dialogs_.printer) dialogs_.printer = AskPrinter;
  if (!dialogs_.warn) dialogs_.warn = Warn;
  setObjectName("frmReportView");
  setWindowTitle("Report - " + QFileInfo(path).fileName());
  setModal(false);

  QFile file(path);
  // If opening fails, bytes_ stays empty; the view is blank and the label below reports the
  // failure through file.error().
  if (file.open(QIODevice::ReadOnly)) bytes_ = file.readAll();
  QString text = QString::fromUtf8(bytes_);
  text.replace("\r\n", "\n");

  lblFile_->setObjectName("lblFile");
  lblFile_->setText(file.error() == QFileDevice::NoError
                        ? "Saved in " + QFileInfo(path).absoluteFilePath()
                        : "The report could not be read: " + path);
  lblFile_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  txtReport_->setObjectName("txtReport");
  txtReport_->setReadOnly(true);
  txtReport_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtReport_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  txtReport_->setPlainText(text);
  cmdCopy_->setToolTip("Copy the whole report to the clipboard");
  auto* close = new QPushButton("Close", this);
  // No button takes Enter as default, so Enter in the window never triggers Copy or Save As.
  for (auto* b : {cmdCopy_, cmdSaveAs_, cmdPrint_, cmdPdf_, close}) b->setAutoDefault(false);
  cmdPdf_->setToolTip("Save the report as a PDF file");
  // With no bytes there is nothing to save, so PDF and Save As stay disabled, while Copy and Print
  // remain.
  cmdPdf_->setEnabled(!bytes_.isEmpty());
  cmdSaveAs_->setEnabled(!bytes_.isEmpty());
  connect(cmdCopy_, &QPushButton::clicked, this, &frmReportView::cmdCopy_Click);
  connect(cmdSaveAs_, &QPushButton::clicked, this, &frmReportView::cmdSaveAs_Click);
  connect(cmdPrint_, &QPushButton::clicked, this, &frmReportView::cmdPrint_Click);
  connect(cmdPdf_, &QPushButton::clicked, this, &frmReportView::cmdPdf_Click);
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdCopy_);
  buttons->addWidget(cmdSaveAs_);
  buttons->addWidget(cmdPrint_);
  buttons->addWidget(cmdPdf_);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblFile_);
  layout->addWidget(txtReport_);
  layout->addLayout(buttons);
  resize(760, 560);
}

frmReportView* frmReportView::Open(const QString& path, QWidget* owner,
                                   std::optional<ReportPlot> plot) {
  // WA_DeleteOnClose makes the window free itself when closed, so the returned pointer must not be
  // kept past that. The plot is set before show so PDF has it from the start.
  auto* w = new frmReportView(path, owner);
  w->SetPlot(std::move(plot));
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}

void frmReportView::cmdCopy_Click() {
  QApplication::clipboard()->setText(txtReport_->toPlainText());
}

void frmReportView::cmdSaveAs_Click() {
  const QString target = dialogs_.saveName(this, path_);
  if (target.isEmpty()) return;
  // The bytes as the program wrote them (line ends included), replacing
  // the target whole or not at all.
  QSaveFile out(target);
  // Short-circuiting skips the write when open fails, and commit replaces the target only after
  // every byte was written.
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes_) != bytes_.size() || !out.commit())
    dialogs_.warn(this, "The report could not be saved to\n" + target);
}

void frmReportView::cmdPrint_Click() {
  QPrinter printer;
  if (!dialogs_.printer(this, printer)) return;
  // Printing uses the displayed text, with line ends already folded, not bytes_.
  txtReport_->document()->print(&printer);
}

void frmReportView::cmdPdf_Click() {
  const QString target = dialogs_.pdfName(this, path_);
  if (target.isEmpty()) return;
  std::string error;
  // The PDF is built from the raw bytes plus the plot when one was attached, or no plot (null)
  // otherwise.
  if (!WriteReportPdf(target.toStdString(), bytes_.toStdString(), plot_ ? &*plot_ : nullptr,
                      &error))
    dialogs_.warn(this, "The report could not be saved to\n" + target);
}

}  // namespace orvella
