// The live plots through their widgets: the graphs the scenes become, the
// label placement on screen, the square polar plot, the tool-bar buttons,
// the axis-limit editor, cursors and the zoom captured as user limits.
#include <qcustomplot.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cmath>

#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "plots/ui/GraphView.h"
#include "plots/ui/LivePlots.h"

using namespace orvella;
using orvella::plots::GraphView;
using orvella::plots::LivePlots;

class LivePlotsTest : public QObject {
  Q_OBJECT

 private:
  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{{DateFromParts(2024, 6, 1), 0}};
  std::unique_ptr<Project> m;
  std::unique_ptr<LivePlots> plots;

  static QCustomPlot* Inner(GraphView* g) { return g->findChild<QCustomPlot*>(); }
  // A point of a graph in its inner plot's pixels.
  static QPoint At(GraphView* g, double x, double y) { return g->PixelAt(x, y) - Inner(g)->pos(); }

 private slots:
  void init() {
    m = std::make_unique<Project>(ui, files, clock, "/tmp");
    SetProjectDefaults(*m);
    WindowLayoutDefaults(*m);
    DisplayPrefsDefaults(*m);
    auto& c = m->ProjectSetup.Channels;
    c.ChannelType[3] = kVelocity;
    c.RangeHigh[3] = 1;
    c.EUName[3] = "ips";
    c.Integration[2] = 0;
    CheckOneTach(*m);
    ResizeBlocks(*m);
    UpdateDerivedFactors(*m);
    m->RunData.PlaneCount = 2;
    for (int ch = 1; ch <= 8; ++ch) m->WindowLayout.PlotChannel[ch] = ch <= 3;
    m->RunData.Results[0].Amp1x[2] = 1.2f;
    m->RunData.Results[0].Phase1x[2] = 30;
    m->RunData.Results[1].Amp1x[2] = 0.6f;
    m->RunData.Results[1].Phase1x[2] = 200;
    for (std::size_t i = 1; i <= m->SpectrumBlock.rows(); ++i) m->SpectrumBlock.at(i, 2) = 0.001f;
    // A peak around 50 Hz, wider than one pixel of the plot.
    for (std::size_t line = 37; line <= 45; ++line) m->SpectrumBlock.at(line, 2) = 0.8f;
    plots = std::make_unique<LivePlots>(*m, nullptr);
    plots->resize(1000, 600);
    plots->SetupDisplay();
    plots->InitialiseScale();
    plots->ApplyDisplayColours();
    plots->show();
    QVERIFY(QTest::qWaitForWindowExposed(plots.get()));
    plots->ReplotNow();
  }

  void cleanup() {
    plots.reset();
    m.reset();
  }

  void setupBuildsTheGraphsAndButtons() {
    QCOMPARE(plots->cwgPolar()->TraceCount(), 16);
    QCOMPARE(plots->cwgPolar()->LabelCount(), 89);
    QCOMPARE(plots->cwgTime()->TraceCount(), 8);
    QCOMPARE(plots->cwgSpec()->LabelCount(), 8);
    QCOMPARE(Inner(plots->cwgTime())->xAxis->label(), QString("Seconds"));
    QCOMPARE(Inner(plots->cwgSpec())->xAxis->label(), QString("Hz"));
    QCOMPARE(Inner(plots->cwgSpec())->yAxis->label(), QString("g's"));
    QCOMPARE(plots->cmdPChnl(2)->text(), QString("2"));
    QVERIFY(plots->cmdPChnl(2)->styleSheet().contains("#ff0000"));  // trace colour of channel 2
    QVERIFY(plots->cmdPChnl(4)->styleSheet().isEmpty());
    QVERIFY(!plots->cmdPChnl(4)->isEnabled());
    // Run 0 of channel 2 and its label, as the scene has them.
    const auto label = plots->cwgPolar()->Label(11);
    QCOMPARE(QString::fromStdString(label.text), QString("1.200 @ 030"));
    QCOMPARE(label.alignment, plots->core().polar().runLabels[10].alignment);
    QCOMPARE(plots->cwgPolar()->Label(89).text, std::string(" 0.5000 g's / div "));
  }

  // Two runs alike would print their values over one another: the later
  // label steps away from the centre until the texts are clear; the first
  // stays where the scene put it.
  void runLabelsOfPointsCloseTogetherDoNotOverlap() {
    m->RunData.Results[1].Amp1x[2] = 1.21f;
    m->RunData.Results[1].Phase1x[2] = 31;
    plots->PlotTheData();
    plots->ReplotNow();
    GraphView* g = plots->cwgPolar();
    const auto& scene = plots->core().polar().runLabels;
    const QFontMetrics metrics(g->font());
    const auto box = [&](int k) {
      const auto l = g->Label(k);
      const QPoint at = g->PixelAt(l.anchor.x, l.anchor.y);
      const QSize size = metrics.size(0, QString::fromStdString(l.text));
      // Both labels stand above the centre, right of it: text up and right.
      return QRect(at.x(), at.y() - size.height(), size.width(), size.height());
    };
    QCOMPARE(g->Label(11).anchor.y, scene[10].anchor.y);
    QCOMPARE(g->Label(12).text, std::string("1.210 @ 031"));
    QVERIFY(g->Label(12).anchor.y > scene[11].anchor.y);
    QVERIFY2(!box(11).intersects(box(12)),
             qPrintable(QString("%1 %2").arg(box(11).top()).arg(box(12).bottom())));
  }

  void labelAlignmentsPlaceTheTextAroundTheAnchor() {
    // Each alignment names the point of the text box on the anchor.
    GraphView g(nullptr);
    g.resize(400, 300);
    g.SetAxes({{-1, 1}, {-1, 1}});
    g.SetLabelCount(1);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    auto* text = qobject_cast<QCPItemText*>(Inner(&g)->item(Inner(&g)->itemCount() - 1));
    QVERIFY(text != nullptr);
    struct Case {
      int alignment;
      int dx, dy;  // where the box centre lies from the anchor: -1, 0, +1
    };
    const Case cases[] = {{0, 1, 0}, {1, -1, 0}, {2, 0, 0},   {3, 1, 1}, {4, -1, 1},
                          {5, 0, 1}, {6, 1, -1}, {7, -1, -1}, {8, 0, -1}};
    for (const auto& c : cases) {
      plotcore::TextLabel l;
      l.text = "label";
      l.alignment = c.alignment;
      g.SetLabel(1, l, Qt::black);
      g.Replot(true);
      const QPointF anchor = text->position->pixelPosition();
      const QPointF centre =
          (text->topLeft->pixelPosition() + text->bottomRight->pixelPosition()) / 2;
      const auto sign = [](double v) { return std::fabs(v) < 1 ? 0 : v > 0 ? 1 : -1; };
      QCOMPARE(sign(centre.x() - anchor.x()), c.dx);
      QCOMPARE(sign(centre.y() - anchor.y()), c.dy);  // pixels grow downwards
      QCOMPARE(g.Label(1).alignment, c.alignment);
    }
  }

  void polarPlotStaysSquare() {
    for (QSize size : {QSize(1000, 600), QSize(700, 900), QSize(1400, 500)}) {
      plots->resize(size);
      QApplication::processEvents();
      plots->ReplotNow();
      const QRect area = plots->cwgPolar()->PlotAreaRect();
      QVERIFY2(std::abs(area.width() - area.height()) <= 1,
               qPrintable(QString("%1 x %2").arg(area.width()).arg(area.height())));
      const auto a = plots->cwgPolar()->Axes();
      QCOMPARE(a.x.max - a.x.min, a.y.max - a.y.min);
    }
  }

  void scaleButtonsShowOnlyTheCurrentMode() {
    QVERIFY(plots->cmdPScale(1)->isVisible());
    const char* expected[] = {"Auto Scale", "User Scale", "Instrument Scale"};
    for (int press = 0; press < 3; ++press) {
      QPushButton* visible = nullptr;
      for (int i = 1; i <= 3; ++i)
        if (plots->cmdPScale(i)->isVisible()) visible = plots->cmdPScale(i);
      QVERIFY(visible != nullptr);
      QTest::mouseClick(visible, Qt::LeftButton);
      int shown = 0;
      for (int i = 1; i <= 3; ++i) shown += plots->cmdPScale(i)->isVisible() ? 1 : 0;
      QCOMPARE(shown, 1);
      QCOMPARE(plots->cmdPScale(plots->core().ScaleMode)->text().replace('\n', ' '),
               QString(expected[press]));
      QVERIFY(plots->cmdPScale(plots->core().ScaleMode)->isVisible());
    }
  }

  void axisEditorEntryOfThreeOnThePolarPlot() {
    GraphView* g = plots->cwgPolar();
    const QRect area = g->PlotAreaRect();
    // Left of the plot area, in its upper half: the Y axis maximum.
    const QPoint press = QPoint(area.left() - 20, area.top() + area.height() / 4) - Inner(g)->pos();
    QTest::mouseClick(Inner(g), Qt::LeftButton, {}, press);
    QVERIFY(plots->frameUScale()->isVisible());
    QCOMPARE(plots->frameUScale()->title(), QString("Y Axis Maximum"));
    QCOMPARE(plots->txtUScale()->toolTip(), QString("Y Axis Maximum Value"));
    QCOMPARE(plots->txtUScale()->text(), QString("2.000"));
    QCOMPARE(plots->txtUScale()->selectedText(), QString("2.000"));
    QTest::keyClicks(plots->txtUScale(), "3");
    QTest::keyClick(plots->txtUScale(), Qt::Key_Return);
    QVERIFY(!plots->frameUScale()->isVisible());
    QCOMPARE(plots->core().ScaleMode, 3);
    QVERIFY(plots->cmdPScale(3)->isVisible());
    const auto a = g->Axes();
    QCOMPARE(a.x.min, -3.0);
    QCOMPARE(a.y.max, 3.0);
  }

  void clickInsideTheSpectrumMovesTheCursors() {
    GraphView* g = plots->cwgSpec();
    QTest::mouseClick(Inner(g), Qt::LeftButton, {}, At(g, 50, 1));
    // The cursor sits on the line nearest to the pixel pressed.
    const double x = plots->core().spectrum().cursorX[2];
    QVERIFY2(std::fabs(x - 50) <= 2.5, qPrintable(QString::number(x)));
    QCOMPARE(g->Label(2).text, " " + FormatMagnitude(x) + " , 0.8000 ");
    QVERIFY(g->Label(1).text.empty());  // the tach's trace is hidden
    QVERIFY(!plots->frameUScale()->isVisible());
  }

  // Two channels reading the same at the cursor: the second value steps
  // clear of the first.
  void cursorLabelsOfChannelsReadingAlikeDoNotOverlap() {
    for (std::size_t i = 1; i <= m->SpectrumBlock.rows(); ++i)
      m->SpectrumBlock.at(i, 3) = m->SpectrumBlock.at(i, 2);
    auto& c = m->ProjectSetup.Channels;
    c.ChannelType[3] = c.ChannelType[2];
    c.EUName[3] = c.EUName[2];
    c.RangeHigh[3] = c.RangeHigh[2];
    UpdateDerivedFactors(*m);
    plots->PlotTheData();
    GraphView* g = plots->cwgSpec();
    QTest::mouseClick(Inner(g), Qt::LeftButton, {}, At(g, 50, 1));
    QCOMPARE(g->Label(3).text, g->Label(2).text);
    const QFontMetrics metrics(g->font());
    const auto box = [&](int k) {
      const auto l = g->Label(k);
      return QRect(g->PixelAt(l.anchor.x, l.anchor.y),
                   metrics.size(0, QString::fromStdString(l.text)));
    };
    QVERIFY(std::abs(box(2).top() - box(3).top()) >= box(2).height());
  }

  void draggingACursorMovesItAndItsLabel() {
    GraphView* g = plots->cwgSpec();
    QTest::mouseClick(Inner(g), Qt::LeftButton, {}, At(g, 200, 1));
    QTest::mousePress(Inner(g), Qt::LeftButton, {}, At(g, 201, 1));  // within 1 % of the span
    QCOMPARE(g->TrackMode(), plotcore::kTrackDragCursor);
    QTest::mouseMove(Inner(g), At(g, 50, 1));
    QTest::mouseRelease(Inner(g), Qt::LeftButton, {}, At(g, 50, 1));
    QCOMPARE(g->TrackMode(), plotcore::kTrackNone);
    const double x = plots->core().spectrum().cursorX[2];
    QVERIFY2(std::fabs(x - 50) <= 2.5, qPrintable(QString::number(x)));
    QCOMPARE(plots->core().spectrum().cursorX[3], x);  // cursors together move together
    QCOMPARE(g->Label(2).text, " " + FormatMagnitude(x) + " , 0.8000 ");
  }

  void zoomWithCtrlIsCapturedAsUserLimits() {
    GraphView* g = plots->cwgTime();
    QTest::keyPress(Inner(g), Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(g->TrackMode(), plotcore::kTrackZoomRect);
    Inner(g)->xAxis->setRange(0.1, 0.3);  // what the zoom rectangle does
    Inner(g)->yAxis->setRange(-0.5, 0.5);
    QTest::keyRelease(Inner(g), Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(g->TrackMode(), plotcore::kTrackNone);
    QCOMPARE(plots->core().UserXMin[2], 0.1f);
    QCOMPARE(plots->core().UserYMax[2], 0.5f);
    QTest::keyPress(Inner(g), Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(g->TrackMode(), plotcore::kTrackDragCursor);
    QTest::keyRelease(Inner(g), Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(plots->core().UserXMax[2], 0.3f);  // cursor dragging captures nothing
  }

  void logButtonTurnsGreenAndTheAxisLogarithmic() {
    QTest::mouseClick(plots->cmdLog(), Qt::LeftButton);
    QVERIFY(plots->cmdLog()->styleSheet().contains("#00ff00"));
    QCOMPARE(Inner(plots->cwgSpec())->yAxis->scaleType(), QCPAxis::stLogarithmic);
    QVERIFY(plots->cwgSpec()->Axes().y.min > 0);
    QTest::mouseClick(plots->cmdLog(), Qt::LeftButton);
    QVERIFY(plots->cmdLog()->styleSheet().isEmpty());
    QCOMPARE(Inner(plots->cwgSpec())->yAxis->scaleType(), QCPAxis::stLinear);
  }

  void rightClickReachesThePlotsPopUpMenu() {
    // The main window opens "Copy Plot Window" on the plot widgets it is given.
    for (GraphView* g : {plots->cwgPolar(), plots->cwgTime(), plots->cwgSpec()}) {
      g->setContextMenuPolicy(Qt::CustomContextMenu);
      QSignalSpy requested(g, &QWidget::customContextMenuRequested);
      const QPoint at = g->PlotAreaRect().center() - Inner(g)->pos();
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, Inner(g)->mapToGlobal(at));
      QApplication::sendEvent(Inner(g), &event);
      QCOMPARE(requested.count(), 1);
      QVERIFY(!plots->frameUScale()->isVisible());
    }
  }

  // The tach and two channels share sensor angle 0, so their markers stand
  // one below the other on the vertical axis: each inside the one before,
  // no further in than the step of 7.5 % of the axis or its neighbour's text
  // needs, and never over another. The plots were set up before they had a
  // size, as at start-up; the markers stand right from the first show on,
  // and after a redraw.
  void markersAtOneAngleStandApartFromTheFirstShow() {
    GraphView* g = plots->cwgPolar();
    QFont font = g->font();
    font.setPointSize(12);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const auto check = [&](const char* when) {
      const double xmax = g->Axes().x.max;
      QRect above;
      double outer = 2 * xmax;
      for (int ch = 1; ch <= 3; ++ch) {
        const auto l = g->Label(80 + ch);
        const QString text = QString("(%1)").arg(ch);
        QCOMPARE(QString::fromStdString(l.text), text);
        QVERIFY(std::fabs(l.anchor.x) < 0.01 * xmax);  // on the vertical axis, to a pixel
        const double r = l.anchor.y, rule = xmax * (1 - 0.075 * (ch - 1));
        const QPoint at = g->PixelAt(l.anchor.x, l.anchor.y);
        const QSize size = metrics.size(0, text);
        const QRect box(at.x() - size.width() / 2, at.y(), size.width(), size.height());
        const QString where = QString("%1: (%2) at %3 of the axis, box %4..%5 under %6")
                                  .arg(when)
                                  .arg(ch)
                                  .arg(r / xmax)
                                  .arg(box.top())
                                  .arg(box.bottom())
                                  .arg(above.bottom());
        QVERIFY2(r < outer && r <= rule + 1e-9 * xmax, qPrintable(where));
        if (ch > 1) {
          QVERIFY2(!box.intersects(above), qPrintable(where));
          QVERIFY2(r >= rule - 1e-9 * xmax || box.top() - above.bottom() <= 8, qPrintable(where));
        }
        above = box;
        outer = r;
      }
    };
    check("start-up");
    plots->PlotTheData();
    plots->ReplotNow();
    check("redraw");
    plots->resize(700, 900);
    QApplication::processEvents();
    check("resized");
  }

  // Run labels never cover a channel marker: a run whose point lies next to
  // its channel's marker, at the top of the plot or at its side, has its
  // text drawn clear of the marker's, in either annotation mode.
  void runLabelsStandClearOfTheChannelMarkers() {
    GraphView* g = plots->cwgPolar();
    // Where label k is drawn: its text with padding, on the side of its
    // anchor that keeps it in the plot area.
    const auto drawn = [g](int k) {
      const auto l = g->Label(k);
      QFont font = Inner(g)->font();
      if (l.fontSize > 0) font.setPointSize(l.fontSize);
      font.setBold(l.bold);
      const QSize size = QFontMetrics(font).size(0, QString::fromStdString(l.text)) + QSize(4, 2);
      const QPoint at = g->PixelAt(l.anchor.x, l.anchor.y);
      const QRect area = g->PlotAreaRect();
      int x = at.x(), y = at.y();
      const int a = l.alignment;
      const bool left = a == 0 || a == 3 || a == 6, right = a == 1 || a == 4 || a == 7;
      const bool top = a == 3 || a == 4 || a == 5, bottom = a == 6 || a == 7 || a == 8;
      if (left)
        x = at.x() + size.width() > area.right() ? at.x() - size.width() : at.x();
      else if (right)
        x = at.x() - size.width() < area.left() ? at.x() : at.x() - size.width();
      else
        x = at.x() - size.width() / 2;
      if (top)
        y = at.y() + size.height() > area.bottom() ? at.y() - size.height() : at.y();
      else if (bottom)
        y = at.y() - size.height() < area.top() ? at.y() : at.y() - size.height();
      else
        y = at.y() - size.height() / 2;
      return QRect(x, y, size.width(), size.height());
    };
    struct Case {
      float fraction;  // of the axis
      float phase;
      int annotation;
    };
    for (const Case& c : {Case{0.93f, 0, 0}, Case{0.97f, 0, 1}, Case{0.9f, 350, 0},
                          Case{0.95f, 90, 0}, Case{0.95f, 270, 1}}) {
      m->WindowLayout.AnnotationMode = c.annotation;
      m->RunData.Results[0].Phase1x[2] = c.phase;
      m->RunData.Results[0].Amp1x[2] = static_cast<float>(c.fraction * g->Axes().x.max);
      plots->PlotTheData();
      plots->ReplotNow();
      for (int k = 1; k <= 80; ++k) {
        if (g->Label(k).text.empty()) continue;
        for (int marker = 81; marker <= 88; ++marker) {
          if (g->Label(marker).text.empty()) continue;
          QVERIFY2(!drawn(k).intersects(drawn(marker)),
                   qPrintable(QString("run label \"%1\" covers marker %2 at %3 @ %4")
                                  .arg(QString::fromStdString(g->Label(k).text),
                                       QString::fromStdString(g->Label(marker).text))
                                  .arg(c.fraction)
                                  .arg(c.phase)));
        }
      }
    }
  }

  // Dark plot areas and frames from the display preferences: the polar
  // scale caption and the axes' scale texts turn light, and dark again on
  // light colours.
  void scaleTextsContrastWithThePlotColours() {
    GraphView* g = plots->cwgPolar();
    const auto caption = [&] {
      for (int i = 0; i < Inner(g)->itemCount(); ++i)
        if (auto* t = qobject_cast<QCPItemText*>(Inner(g)->item(i));
            t && t->text().endsWith("/ div "))
          return t->color();
      return QColor();
    };
    struct Case {
      Long area, frame;
      bool lightCaption, lightTicks;
    };
    const Case cases[] = {{0x202020, 0x101010, true, true},
                          {0x400000, 0xFFFFFF, true, false},  // dark blue area, white frame
                          {0xFFFFFF, 0x000000, false, true},
                          {0xC0FFFF, 0xE0E0E0, false, false}};
    for (const auto& c : cases) {
      m->DisplayPrefs.BackgroundColor = c.area;
      m->DisplayPrefs.BorderColor = c.frame;
      plots->Refresh_DPrefs();
      plots->ReplotNow();
      const QString which = QString("area %1 frame %2").arg(c.area, 6, 16).arg(c.frame, 6, 16);
      QVERIFY2((qGray(caption().rgb()) > 128) == c.lightCaption, qPrintable(which));
      for (GraphView* graph : {plots->cwgPolar(), plots->cwgTime(), plots->cwgSpec()}) {
        QVERIFY2((qGray(Inner(graph)->xAxis->tickLabelColor().rgb()) > 128) == c.lightTicks,
                 qPrintable(which));
        QVERIFY2((qGray(Inner(graph)->yAxis->labelColor().rgb()) > 128) == c.lightTicks,
                 qPrintable(which));
      }
    }
  }

  void channelButtonHidesATraceAndAcceptedPreferencesRecolour() {
    QTest::mouseClick(plots->cmdPChnl(3), Qt::LeftButton);
    QCOMPARE(m->WindowLayout.PlotChannel[3], 0);
    QVERIFY(plots->cmdPChnl(3)->styleSheet().isEmpty());
    QVERIFY(!Inner(plots->cwgTime())->graph(2)->visible());
    m->DisplayPrefs.TraceColor[2] = 0x00FF0000;  // blue, stored as 0x00BBGGRR
    QVERIFY(plots->cmdPChnl(2)->styleSheet().contains("#ff0000"));
    plots->Refresh_DPrefs();
    QVERIFY(plots->cmdPChnl(2)->styleSheet().contains("#0000ff"));
    QCOMPARE(Inner(plots->cwgTime())->graph(1)->pen().color(), QColor(0, 0, 255));
  }
};

QTEST_MAIN(LivePlotsTest)
#include "LivePlotsTest.moc"
