// The main window's operation "Balance from Stored Coefficients" driven as a
// technician does it on the simulated machine with stepped time: a trial
// job stores its coefficients from the solution window; the rotor's
// unbalance changes; the mode button asks for the file, the operations list
// shows the mode's four steps, one initial run gives corrections that take
// the vibration away, and the trim run and trim solution follow. The mode
// survives a restart; "Perform Balance Operations" ends it; a file that
// does not fit is refused with the reason and changes nothing.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "mainwindow/core/StepRules.h"
#include "model/BalxFile.h"
#include "tests/mainwindow/GuideJob.h"
#include "weights/ui/SolutionOptionsPanel.h"
#include "weights/ui/frmSolution.h"

using namespace orvella;

namespace {

QPushButton* ModeButton(GuideJob& job, int index) {
  return job.window().findChild<QPushButton*>(QString("cmdAcqType_%1").arg(index));
}

void ClickButton(QPushButton* b) {
  QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks the caption cell of a row of the operations list.
void ClickRow(GuideJob& job, int row) {
  QTableWidget* ops = job.window().GridOPS();
  const QRect cell = ops->visualItemRect(ops->item(row, 1));
  QTest::mouseClick(ops->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList Captions(GuideJob& job) {
  QStringList out;
  QTableWidget* ops = job.window().GridOPS();
  for (int r = 0; r < ops->rowCount(); ++r)
    out << ops->item(r, 0)->text() + " " + ops->item(r, 1)->text();
  return out;
}

// Everything the operator was told, one message a line.
QString Messages(GuideJob& job) {
  QStringList out;
  for (const auto& text : job.messages().messages) out << QString::fromStdString(text);
  return out.join('\n');
}

QString Text(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class StoredModeWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void balancesAChangedRotorFromOneInitialRunAndResumesAfterARestart() {
    QTemporaryDir dir;
    const QString coefficients = dir.filePath("fan.coef.json");
    {
      GuideJob job(dir.path());
      QVERIFY2(job.SetUpTwoPlanes(), qPrintable(job.error()));
      QVERIFY2(job.InitialRun(), qPrintable(job.error()));
      QVERIFY2(job.TrialRun(1, 20, 0, false), qPrintable(job.error()));
      QVERIFY2(job.TrialRun(2, 20, 90, false), qPrintable(job.error()));
      QVERIFY2(job.TrialSolution(), qPrintable(job.error()));
      // Save Coefficients... in the solution window, its file question
      // answered.
      auto* solution = dynamic_cast<frmSolution*>(job.hub().Window(ChildWindow::Solution));
      QVERIFY(solution && solution->pnlOptions);
      QVERIFY(!solution->gridSolution->isColumnHidden(1));  // the keep marks
      SolutionOptionsPanel* options = solution->pnlOptions;
      options->chooseCoefficientsFile = [&](const std::string&) {
        return coefficients.toStdString();
      };
      ClickButton(options->cmdSaveCoefficients);
      QVERIFY(QFile::exists(coefficients));

      // Months later the rotor's unbalance is another.
      auto& machine = job.machine();
      machine.SetUnbalance(1, {35, 200});
      machine.SetUnbalance(2, {18, 320});

      // The first job's runs are erased: the mode needs none of them.
      job.messages().answer = true;
      ClickButton(job.window().findChild<QPushButton*>("cmdClearALL"));
      QCOMPARE(job.messages().questions.size(), std::size_t{1});
      job.AnswerOpenFile(coefficients);
      ClickButton(ModeButton(job, 2));
      QVERIFY2(job.messages().messages.empty(), qPrintable(Messages(job)));
      QVERIFY(job.window().storedMode().on);
      QCOMPARE(Captions(job), (QStringList{"0 Initial Run", "5 Stored Solution", "6 Trim Run",
                                           "7 Trim Solution"}));
      QVERIFY(!job.window().menuItem("mnuTRun", 1)->isVisible());
      QVERIFY(job.window().menuItem("mnuTRun", 5)->isVisible());

      auto& m = job.window().model();
      ClickRow(job, 0);
      QCOMPARE(int(m.RunData.CurrentStep), 0);
      QVERIFY2(job.Acquire(), qPrintable(job.error()));
      const auto initial = m.RunData.Results[0];

      ClickRow(job, 1);
      QCOMPARE(int(m.RunData.CurrentStep), 5);
      QVERIFY2(job.messages().messages.empty(), qPrintable(Messages(job)));
      QVERIFY(job.hub().IsOpen(ChildWindow::Solution));
      QVERIFY(job.hub().solution().SolutionValid);
      {
        // The window says where its coefficients came from, not which
        // trial weights stay on: this solution had no trial runs.
        auto* shown = job.hub().Window(ChildWindow::Solution);
        QCOMPARE(shown->windowTitle(), QString("Balance Solution (Stored Coefficients)"));
        QCOMPARE(shown->findChild<QLabel*>("lblKeep")->text(),
                 "Influence coefficients from " + QFileInfo(coefficients).fileName() +
                     "\nNo trial weights on the machine: fit the corrections.");
        QVERIFY(dynamic_cast<frmSolution*>(shown)->gridSolution->isColumnHidden(1));
      }
      QVERIFY2(job.FitCorrections(), qPrintable(job.error()));

      ClickRow(job, 2);
      QCOMPARE(int(m.RunData.CurrentStep), 6);
      QVERIFY(!job.hub().IsOpen(ChildWindow::Solution));
      QVERIFY2(job.Acquire(), qPrintable(job.error()));
      // The trim run lands in the procedure's trim slot.
      for (int ch : ResponseChannels(m)) {
        const float before = initial.Amp1x[ch];
        const float after = m.RunData.Results[3].Amp1x[ch];
        qInfo("channel %d: initial %.4f, trim %.4f;%s", ch, before, after, qPrintable(job.fitted));
        QVERIFY(before > 0);
        QVERIFY2(after < 0.1f * before,
                 qPrintable(QString("channel %1: %2 -> %3").arg(ch).arg(before).arg(after)));
      }

      ClickRow(job, 3);
      QCOMPARE(int(m.RunData.CurrentStep), 7);
      QVERIFY(m.Run().TrimMode());
      QVERIFY(job.hub().IsOpen(ChildWindow::Solution));
      QCOMPARE(job.hub().Window(ChildWindow::Solution)->windowTitle(),
               QString("Trim Balance Solution (Stored Coefficients)"));
      QVERIFY(job.hub().solution().SolutionValid);
      // Its report says where the coefficients came from.
      QVERIFY(job.hub().ShowBalanceReport());
      QVERIFY(Text(QString::fromStdString(m.ProjectPath) + ".txt")
                  .contains("COEFFICIENTS From:  " + coefficients));
      QVERIFY2(job.messages().messages.empty(), qPrintable(Messages(job)));
      job.window().close();
    }
    {
      // Started again, the project resumes in the mode.
      GuideJob job(dir.path());
      QVERIFY(job.window().storedMode().on);
      QCOMPARE(Captions(job).size(), 4);
      QCOMPARE(int(job.window().model().RunData.CurrentStep), 7);
      QVERIFY2(job.messages().messages.empty(), qPrintable(Messages(job)));

      // Another project (one plane, no mode) opens in the procedure, and
      // neither project's companion file changes; back on the first, the
      // mode is there again.
      QTemporaryDir otherDir;
      { GuideJob other(otherDir.path()); }
      const QString first = QString::fromStdString(job.window().model().ProjectPath) + ".orv";
      const QString balx = QString::fromStdString(BalxFileName(job.window().model()));
      const QString kept = Text(balx);
      const QString other = otherDir.filePath("data/ORVEL.orv");
      QVERIFY(QFile::exists(other));
      job.AnswerOpenFile(other);
      job.window().menuItem("mnuFile", 2)->trigger();
      QVERIFY2(job.messages().messages.empty(), qPrintable(Messages(job)));
      QCOMPARE(QString::fromStdString(job.window().model().ProjectPath) + ".orv", other);
      QVERIFY(!job.window().storedMode().on);
      QCOMPARE(Captions(job).size(), 6);
      QVERIFY(!QFile::exists(otherDir.filePath("data/ORVEL.balx")));
      QCOMPARE(Text(balx), kept);
      job.AnswerOpenFile(first);
      job.window().menuItem("mnuFile", 2)->trigger();
      QVERIFY2(job.messages().messages.empty(), qPrintable(Messages(job)));
      QVERIFY(job.window().storedMode().on);
      QCOMPARE(Captions(job).size(), 4);

      // "Perform Balance Operations" returns to the procedure, and keeps it.
      ClickButton(ModeButton(job, 1));
      QVERIFY(!job.window().storedMode().on);
      QCOMPARE(Captions(job).size(), 8);
      QCOMPARE(Captions(job)[5], QString("5 Trial Solution"));
      QVERIFY(job.window().menuItem("mnuTRun", 1)->isVisible());
      job.window().close();
    }
    {
      GuideJob job(dir.path());
      QVERIFY(!job.window().storedMode().on);
      QCOMPARE(Captions(job).size(), 8);
    }
  }

  void aFileThatDoesNotFitIsRefusedAndChangesNothing() {
    QTemporaryDir dir;
    GuideJob job(dir.path());
    auto& m = job.window().model();
    // Coefficients of a two-plane machine for this one-plane project.
    BalanceSolution s;
    s.InfluenceCoeffs[1][1] = {0.01f, 0.0f};
    s.InfluenceCoeffs[1][2] = {0.0f, 0.02f};
    StoredCoefficients k = CoefficientsOfSolution(m, s, m.clock().Now().date);
    k.planes = 2;
    k.coefficients[0].push_back({0.0, 0.02});
    const QString file = dir.filePath("two-planes.json");
    {
      QFile out(file);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(QByteArray::fromStdString(CoefficientsText(k)));
    }
    const QStringList before = Captions(job);
    job.AnswerOpenFile(file);
    ClickButton(ModeButton(job, 2));
    QCOMPARE(job.messages().messages.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(job.messages().messages[0]),
             QString("The stored coefficients do not fit this project: they are for 2 balance "
                     "plane(s), the project has 1."));
    QVERIFY(!job.window().storedMode().on);
    QCOMPARE(Captions(job), before);
    QVERIFY(!QFile::exists(QString::fromStdString(BalxFileName(m))));

    // A cancelled question changes nothing either.
    job.AnswerOpenFile("");
    ClickButton(ModeButton(job, 2));
    QCOMPARE(job.messages().messages.size(), std::size_t{1});
    QVERIFY(!job.window().storedMode().on);
  }
};

QTEST_MAIN(StoredModeWindowTest)
#include "StoredModeWindowTest.moc"
