// Where the child windows stand: the owner places each window from its
// window-layout record when it makes it and records the window's rectangle
// as it moves, resizes and closes, in the way each record stores it (outer
// position with the inner size plus fixed borders for the browser, comments
// and picture; position and inner size in pixels times 15 for the trial
// weights and solution), before the window's close writes the layout file.
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "auxiliary/ui/frmComments.h"
#include "auxiliary/ui/frmListView.h"
#include "auxiliary/ui/frmMTG.h"
#include "mainwindow/ui/ChildWindowOwner.h"
#include "model/ProjectFiles.h"
#include "tests/support/BalanceFixture.h"
#include "tests/support/RecordingReportLauncher.h"
#include "tests/support/RecordingWeightsHost.h"
#include "weights/ui/frmBWeights.h"
#include "weights/ui/frmSolution.h"

using namespace orvella;
using orvella::testing::LinearMachine;
using orvella::testing::Polar;
using orvella::testing::TestProject;

namespace {

// One kind of window under an owner standing in for the main window.
struct Owned {
  explicit Owned(ChildWindow kind) : kind(kind) {}
  Owned(ChildWindow kind, std::function<QWidget*()> make, ChildGeometry geometry) : kind(kind) {
    Add(std::move(make), std::move(geometry));
  }
  void Add(std::function<QWidget*()> make, ChildGeometry geometry) {
    ChildWindowOwner::Entry e;
    e.make = std::move(make);
    e.geometry = std::move(geometry);
    owner.Add(kind, e);
  }
  QWidget* Open() { return owner.Open(kind); }

  ChildWindow kind;
  QWidget main;
  ChildWindowOwner owner{&main, nullptr};
};

WindowRect StoredLayoutRect(TestProject& t, WindowRect WindowLayoutRecord::*rect) {
  Project other(t.ui, t.files, t.clock, "/prog");
  other.ProjectPath = t.m.ProjectPath;
  LoadWindowLayout(other);
  return other.WindowLayout.*rect;
}

}  // namespace

class ChildGeometryTest : public QObject {
  Q_OBJECT

 private slots:
  void browserRestoresOnlyInsideALargerMainWindow_data() {
    QTest::addColumn<QSize>("mainSize");
    QTest::addColumn<bool>("restored");
    QTest::newRow("larger main window") << QSize(1200, 900) << true;
    QTest::newRow("main window not wider") << QSize(300, 900) << false;
    QTest::newRow("main window not higher") << QSize(1200, 150) << false;
  }
  void browserRestoresOnlyInsideALargerMainWindow() {
    QFETCH(QSize, mainSize);
    QFETCH(bool, restored);
    TestProject t(1, 1);
    t.m.WindowLayout.ProjectsRect = {3360, 6120, 1500, 3000};  // 200 x 400 px inside
    Owned o(ChildWindow::Projects);
    o.Add([&] { return new frmListView(t.m, &o.main); }, BrowserGeometry(t.m, &o.main));
    o.main.resize(mainSize);
    QWidget* w = o.Open();
    QCOMPARE(w->size() == QSize(400, 200), restored);
    QCOMPARE(w->pos() == QPoint(200, 100), restored);
  }

  void browserRecordsItsRectAsItResizesAndCloses() {
    TestProject t(1, 1);
    Owned o(ChildWindow::Projects);
    o.Add([&] { return new frmListView(t.m, &o.main); }, BrowserGeometry(t.m, &o.main));
    auto* w = static_cast<frmListView*>(o.Open());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->resize(500, 300);
    QCOMPARE(t.m.WindowLayout.ProjectsRect.Width, 500 * 15 + 120);
    QCOMPARE(t.m.WindowLayout.ProjectsRect.Height, 300 * 15 + 360);
    QCOMPARE(w->LView()->geometry(), QRect(0, 0, 500, 300));
    w->close();
    QCOMPARE(StoredLayoutRect(t, &WindowLayoutRecord::ProjectsRect).Width, 500 * 15 + 120);
  }

  void commentsOpenAtTheDefaultRect() {
    TestProject t(1, 1);
    WindowLayoutDefaults(t.m);
    t.m.WindowLayout.CommentsRect = {0, 0, -1, -1};  // none stored
    Owned o(
        ChildWindow::Comments, [&] { return new frmComments(t.m); }, CommentsGeometry(t.m));
    auto* w = static_cast<frmComments*>(o.Open());
    QCOMPARE(w->pos(), QPoint(21, 21));    // 315 twips
    QCOMPARE(w->size(), QSize(399, 183));  // 6100 x 3100 twips less the borders
    QCOMPARE(w->txtComments()->geometry(), QRect(4, 4, 391, 175));  // 60-twip margins
  }

  // The rectangle reaches the layout file whether or not the close keeps the
  // open flag (a close for a project change or shutdown).
  void commentsCloseRecordsTheRectWhenSavesAreSuppressedToo() {
    for (const bool suppress : {false, true}) {
      TestProject t(1, 1);
      WindowLayoutDefaults(t.m);
      Owned o(
          ChildWindow::Comments, [&] { return new frmComments(t.m); }, CommentsGeometry(t.m));
      QWidget* w = o.Open();
      w->resize(300, 150);
      t.run.SetSuppressSave(suppress);
      w->close();
      QCOMPARE(StoredLayoutRect(t, &WindowLayoutRecord::CommentsRect).Width, 300 * 15 + 120);
    }
  }

  void pictureOpensAtItsRecordAndRecordsWhereItWasMoved() {
    TestProject t(1, 1);
    WindowLayoutDefaults(t.m);
    t.m.WindowLayout.PictureRect = {3360, 6120, 1500, 3000};
    Owned o(
        ChildWindow::Picture, [&] { return new frmMTG(t.m); }, PictureGeometry(t.m));
    QWidget* w = o.Open();
    QCOMPARE(w->pos(), QPoint(200, 100));
    QCOMPARE(w->size(), QSize(400, 200));
    w->move(150, 120);
    w->close();
    const WindowRect stored = StoredLayoutRect(t, &WindowLayoutRecord::PictureRect);
    QCOMPARE(stored.Left, 150 * 15);
    QCOMPARE(stored.Top, 120 * 15);
    QCOMPARE(stored.Width, 6120);
  }

  // With no rectangle stored the trial weights open over the main window's
  // vibration data frame at their default size, or the room the grid and
  // the plot need where that is more.
  void weightsOpenOverTheVibrationDataFrame() {
    TestProject t(2, 2);
    t.m.RunData.CurrentStep = 4;
    test::RecordingWeightsHost host;
    Owned o(
        ChildWindow::Weights, [&] { return new frmBWeights(t.m, host); },
        WeightsGeometry(t.m, host));
    QWidget* w = o.Open();
    QCOMPARE(w->width(), std::max(5000 / 15, w->minimumSizeHint().width()));
    QCOMPARE(w->height(), std::max(6100 / 15, w->minimumSizeHint().height()));
    QCOMPARE(w->x(), 3000 / 15);
    QCOMPARE(w->y(), 1500 / 15);
  }

  void weightsRecordTheirRectInPixelsTimesFifteen() {
    for (const bool suppress : {false, true}) {
      TestProject t(1, 1);
      t.m.RunData.CurrentStep = 1;
      test::RecordingWeightsHost host;
      Owned o(
          ChildWindow::Weights, [&] { return new frmBWeights(t.m, host); },
          WeightsGeometry(t.m, host));
      QWidget* w = o.Open();
      QVERIFY(QTest::qWaitForWindowExposed(w));
      const QSize size = w->minimumSizeHint() + QSize(20, 30);
      w->resize(size);
      t.run.SetSuppressSave(suppress);
      w->close();
      QCOMPARE(t.m.WindowLayout.WeightsRect.Width, size.width() * 15);
      QCOMPARE(t.m.WindowLayout.WeightsRect.Height, size.height() * 15);
      QCOMPARE(StoredLayoutRect(t, &WindowLayoutRecord::WeightsRect).Width, size.width() * 15);
    }
  }

  // With no rectangle stored the solution opens over the main window's
  // spectrum graph, never smaller than its contents.
  void solutionOpensOverTheSpectrumAndRecordsItsRect() {
    TestProject t(1, 1);
    LinearMachine machine;
    machine.v0 = {Polar(3, 20)};
    machine.alpha = {{Polar(0.05, 0)}};
    machine.trial = {Polar(25, 0)};
    t.Keep(1, false);
    machine.RecordTrialRuns(t);
    BalanceSolution s;
    QVERIFY(CalcBalanceSolution(t.m, s));
    test::RecordingWeightsHost host;
    test::RecordingReportLauncher launcher;
    Owned o(
        ChildWindow::Solution, [&] { return new frmSolution(t.m, s, host, launcher); },
        SolutionGeometry(t.m, host));
    QWidget* w = o.Open();
    QCOMPARE(w->width(), std::max(9000 / 15, w->minimumSizeHint().width()));
    QCOMPARE(w->y(), 750 / 15);
    QVERIFY(w->width() >= w->minimumSizeHint().width());
    QVERIFY(w->height() >= w->minimumSizeHint().height());
    w->resize(w->size().expandedTo(QSize(500, 400)));
    const QSize size = w->size();
    w->close();
    QCOMPARE(t.m.WindowLayout.SolutionRect.Width, size.width() * 15);
    QCOMPARE(StoredLayoutRect(t, &WindowLayoutRecord::SolutionRect).Height, size.height() * 15);
  }
};

QTEST_MAIN(ChildGeometryTest)
#include "ChildGeometryTest.moc"
