// The desktop's dialogs and viewers for window tests: file dialogs answer
// with the queued names (cancelled once the queue is empty), the printer
// dialog prints to the PDF file `pdf` when one is set, and documents are
// recorded, never opened.
#pragma once

#include <QPrinter>
#include <QStringList>
#include <deque>

#include "mainwindow/ui/Desktop.h"

namespace orvella::test {

class RecordingDesktop : public DesktopServices {
 public:
  QString AskOpenFileName(QWidget*, const QString&, const QString& filter) override {
    ++dialogs;
    filters.push_back(filter);
    return Next();
  }
  QString AskSaveFileName(QWidget*, const QString&, const QString& filter) override {
    ++dialogs;
    filters.push_back(filter);
    return Next();
  }
  bool AskPrinter(QWidget*, QPrinter& printer, int& copies) override {
    if (pdf.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    copies = 1;
    return true;
  }
  bool OpenDocument(const QString& file) override {
    opened.push_back(file);
    return true;
  }
  // Answers with the queued choices, then Cancel.
  RefusedChoice AskRefusedProject(QWidget*, const QString& text, bool) override {
    refusals.push_back(text);
    if (refusedChoices.empty()) return RefusedChoice::Cancel;
    const RefusedChoice c = refusedChoices.front();
    refusedChoices.pop_front();
    return c;
  }

  std::deque<RefusedChoice> refusedChoices;
  QStringList refusals;  // the texts of the refusals asked about

  std::deque<QString> names;  // the answers of the file dialogs, in order
  QStringList filters, opened;
  QString pdf;
  int dialogs = 0;

 private:
  QString Next() {
    if (names.empty()) return {};
    QString n = names.front();
    names.pop_front();
    return n;
  }
};

}  // namespace orvella::test
