// Report files open in the desktop's viewer, or in the program's own report
// window when there is none or it fails. The desktop launcher is driven with
// small opener scripts of the test's own, never a real viewer.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "auxiliary/ui/frmReportView.h"
#include "tests/support/BalanceFixture.h"
#include "tests/support/RecordingReportLauncher.h"
#include "weights/ui/ReportLauncher.h"

namespace orvella {

namespace {

using ScriptedLauncher = test::RecordingReportLauncher;

// Only visible report windows count, so a window closed but not yet deleted is not found again.
QList<frmReportView*> ReportWindows() {
  QList<frmReportView*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* r = qobject_cast<frmReportView*>(w); r && r->isVisible()) found << r;
  return found;
}

// pdftotext's reading of a PDF ("" when it cannot read it).
QString PdfText(const QString& pdf) {
  const QString txt = pdf + ".txt";
  const std::string command =
      "pdftotext -layout '" + pdf.toStdString() + "' '" + txt.toStdString() + "'";
  // A missing or failing pdftotext gives "", so the contains checks that follow fail instead of
  // passing on stale text.
  if (std::system(command.c_str()) != 0) return "";
  QFile f(txt);
  if (!f.open(QIODevice::ReadOnly)) return "";
  return QString::fromUtf8(f.readAll());
}

void CloseReportWindows() {
  for (auto* w : ReportWindows()) w->close();
  // Runs any pending deleteLater deletions, so closed windows are gone before the next test counts
  // windows.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class ReportLauncherTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // Every file gets owner-execute, so the same helper writes both report files and opener scripts.
  QString Write(const QString& name, const QByteArray& bytes) {
    QFile f(dir_.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
    return f.fileName();
  }

 private slots:
  void cleanup() { CloseReportWindows(); }

  // answer: -1 means the viewer never replies. A report window should appear only without a viewer
  // or after the viewer answers failure.
  void reportWindowWhenNoViewerOrTheViewerFails_data() {
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("answer");  // -1 none, 0 failed, 1 shown
    QTest::addColumn<int>("windows");
    QTest::newRow("viewer shows it") << true << 1 << 0;
    QTest::newRow("viewer has not answered") << true << -1 << 0;
    QTest::newRow("viewer fails later") << true << 0 << 1;
    QTest::newRow("no viewer") << false << -1 << 1;
  }
  void reportWindowWhenNoViewerOrTheViewerFails() {
    QFETCH(bool, opens);
    QFETCH(int, answer);
    QFETCH(int, windows);
    const QString report = Write("Fan.txt", "Balance Report\r\n");
    ScriptedLauncher launcher;
    launcher.opens = opens;
    ViewerLaunch launch;  // the solution window's text viewer
    launch.file = report.toStdString();
    // The launch counts as done even when it falls back to the report window.
    QVERIFY(LaunchReportViewer(launcher, launch));
    // The file is handed to the launcher even when the launcher starts no viewer.
    QCOMPARE(launcher.files, std::vector<std::string>{report.toStdString()});
    // Plays the viewer's later reply, arriving after LaunchReportViewer has already returned.
    if (answer >= 0) launcher.answer(answer == 1);
    QCOMPARE(ReportWindows().size(), windows);
    if (windows == 1)
      QCOMPARE(ReportWindows()[0]->txtReport()->toPlainText(), QString("Balance Report\n"));
  }

  // A StartProgram launch names a program and hands over no file, and it never falls back to the
  // window.
  void officeProgramsStillStartWithoutTheWindow() {
    ScriptedLauncher launcher;
    ViewerLaunch launch;
    launch.kind = ViewerLaunch::Kind::StartProgram;
    launch.program = "libreoffice";
    QVERIFY(LaunchReportViewer(launcher, launch));
    QCOMPARE(launcher.programs, std::vector<std::string>{"libreoffice"});
    QVERIFY(launcher.files.empty());
    QVERIFY(ReportWindows().isEmpty());
  }

  // The desktop launcher hands the file to its opener and takes the
  // opener's exit code as the viewer's answer.
  void desktopLauncherTakesTheOpenersAnswer_data() {
    QTest::addColumn<int>("exitCode");
    QTest::newRow("opened") << 0;
    QTest::newRow("no program for the file") << 3;
  }
  void desktopLauncherTakesTheOpenersAnswer() {
    QFETCH(int, exitCode);
    const QString seen = dir_.filePath("seen");
    // The script writes its first argument to "seen" and exits with the row's code, and that exit
    // code is the answer under test.
    const QString opener =
        Write("opener", QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                            .arg(seen)
                            .arg(exitCode)
                            .toUtf8());
    DesktopReportLauncher launcher(opener.toStdString());
    QEventLoop loop;
    int answers = 0;
    bool shown = false;
    QVERIFY(launcher.OpenReport("/data/Fan.txt", [&](bool s) {
      ++answers;
      shown = s;
      loop.quit();
    }));
    // The 60-second timer only ends a hang; if it fires, answers stays 0 and the check fails.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // a guard, not a pace
    loop.exec();
    QCOMPARE(answers, 1);
    QCOMPARE(shown, exitCode == 0);
    QFile file(seen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("/data/Fan.txt"));
  }

  // A report the solution window starts the viewer for brings the
  // solution's plot: the report window's PDF ends with it, whether the
  // window opened at once (no viewer) or after the viewer failed.
  void reportWindowPdfHasTheSolutionsPlot_data() {
    QTest::addColumn<bool>("opens");
    QTest::newRow("no viewer") << false;
    QTest::newRow("viewer fails later") << true;
  }
  void reportWindowPdfHasTheSolutionsPlot() {
    QFETCH(bool, opens);
    testing::TestProject t(2, 3);
    testing::LinearMachine machine;
    machine.v0 = {testing::Polar(2, 30), testing::Polar(3, 100), testing::Polar(1.5, 300)};
    machine.alpha = {{testing::Polar(0.03, 10), testing::Polar(0.01, 80)},
                     {testing::Polar(0.012, 200), testing::Polar(0.04, 150)},
                     {testing::Polar(0.02, 90), testing::Polar(0.02, 270)}};
    machine.trial = {testing::Polar(30, 0), testing::Polar(40, 45)};
    t.Keep(1, false);
    t.Keep(2, false);
    machine.RecordTrialRuns(t);
    BalanceSolution s;
    QVERIFY(CalcBalanceSolution(t.m, s));
    const QString report = Write("Fan.txt", "Balance Report\r\nTRIAL Balance Solution:\r\n");
    ScriptedLauncher launcher;
    launcher.opens = opens;
    ViewerLaunch launch;
    launch.file = report.toStdString();
    // Passing the solution's plot is what makes the fallback window HasPlot.
    QVERIFY(LaunchReportViewer(launcher, launch, ReportPlotOf(t.m, s)));
    if (opens) launcher.answer(false);
    QCOMPARE(ReportWindows().size(), 1);
    frmReportView* window = ReportWindows()[0];
    QVERIFY(window->HasPlot());
    QString target = dir_.filePath("with-plot.pdf");
    // Replaces the save dialog so the PDF goes straight to target.
    window->Dialogs().pdfName = [&](QWidget*, const QString&) { return target; };
    QTest::mouseClick(window->cmdPdf(), Qt::LeftButton);
    const QString withPlot = PdfText(target);
    // The report text has "TRIAL Balance Solution:", and the plot adds "Trial Balance Solution"
    // and the per-plane labels. The mixed-case title is what tells the two PDFs apart.
    for (const char* expected :
         {"Balance Report", "TRIAL Balance Solution:", "Trial Balance Solution", "(1):", "(2):"})
      QVERIFY2(withPlot.contains(expected), qPrintable(expected + ("\n" + withPlot)));
    CloseReportWindows();

    // The same file opened by itself (a configuration report, say) has no
    // plot to add.
    auto* plain = qobject_cast<frmReportView*>(OpenReportFile(launcher, report.toStdString()));
    if (opens) {
      launcher.answer(false);
      plain = ReportWindows().value(0);
    }
    QVERIFY(plain != nullptr);
    QVERIFY(!plain->HasPlot());
    target = dir_.filePath("text-only.pdf");
    plain->Dialogs().pdfName = [&](QWidget*, const QString&) { return target; };
    QTest::mouseClick(plain->cmdPdf(), Qt::LeftButton);
    const QString textOnly = PdfText(target);
    QVERIFY(textOnly.contains("TRIAL Balance Solution:"));
    QVERIFY(!textOnly.contains("Trial Balance Solution"));
    QVERIFY(!textOnly.contains("(1):"));
  }

  void desktopLauncherWithoutAnOpenerOpensNothing() {
    // The opener path does not exist, so OpenReport fails at once without calling back, and
    // OpenReportFile opens the report window directly.
    DesktopReportLauncher launcher(dir_.filePath("no-such-opener").toStdString());
    bool called = false;
    QVERIFY(!launcher.OpenReport("/data/Fan.txt", [&](bool) { called = true; }));
    QVERIFY(!called);
    const QString report = Write("Pump.txt", "Configuration\r\n");
    QVERIFY(OpenReportFile(launcher, report.toStdString()) != nullptr);
    QCOMPARE(ReportWindows().size(), 1);
  }
};

}  // namespace orvella

QTEST_MAIN(orvella::ReportLauncherTest)
#include "ReportLauncherTest.moc"
