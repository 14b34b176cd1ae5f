/*
 * Builds the live display: a polar plot with its tool buttons and run caption on the left, and
 * time and spectrum graphs stacked on the right, all drawn from scenes that core_ computes. Each
 * public entry point first lets core_ change its state, then copies the scenes into the GraphViews
 * and replots. BuildGraphs must size the graphs (trace, cursor and label counts) before ShowPolar
 * and ShowWave can fill them, since both return early while a count does not match. Mouse,
 * modifier-key and range signals from the graphs go back into core_. A floating axis-limit editor
 * is opened by presses the core does not handle, and it commits on Tab, Return or loss of focus.
 */
#include "plots/ui/LivePlots.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <span>

#include "auxiliary/core/AuxiliaryWindows.h"
#include "plots/ui/GraphView.h"

namespace orvella::plots {

namespace {

using plotcore::kPolar;
using plotcore::kSpectrum;
using plotcore::kTime;

// Polar label slots: 1..80 hold run labels, 81..88 the channel markers and 89 the caption, so
// SetLabelCount(kCaptionLabel) makes exactly 89. Polar traces: 1..8 are channels, 9..15 the
// circles and 16 the arrow, so SetTraceCount(kArrowTrace) makes 16.
constexpr int kRunLabels = 80;
constexpr int kMarkerLabel = 81;   // labels 81..88: the channel markers
constexpr int kCaptionLabel = 89;  // the grid division
constexpr int kCircleTrace = 9;    // traces 9..15
constexpr int kArrowTrace = 16;
// Passed through Colour() like the stored preference colours.
constexpr Long kGreen = 0x00FF00;
// Twips of the editor's geometry at 15 twips per pixel.
constexpr int kEditorOffset = 480 / 15;
// 1335 / 15 gives an 89-pixel text box; the frame adds 240 twips (16 px) for 105 px; the offset
// above is 32 px.
constexpr int kEditorTextWidth = 1335 / 15;
constexpr int kEditorFrameWidth = (1335 + 240) / 15;

// NoFocus lets a click on a tool button leave keyboard focus where it was.
QPushButton* ToolButton(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// An invalid colour clears the style sheet, which restores the default button face.
void SetButtonColour(QPushButton* b, const QColor& colour) {
  b->setStyleSheet(colour.isValid() ? QString("background-color: %1;").arg(colour.name())
                                    : QString());
}

// Without auto-fill the Window palette colour is not painted behind the widget.
void SetBackground(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

}  // namespace

LivePlots::LivePlots(Project& m, QWidget* parent) : QWidget(parent), m_(m), core_(m) {
  framePolar_ = new QGroupBox("Polar Display", this);
  framePolar_->setObjectName("framePolar");

  framePolarTB_ = new QWidget(framePolar_);
  framePolarTB_->setObjectName("framePolarTB");
  auto* tb = new QVBoxLayout(framePolarTB_);
  tb->setContentsMargins(0, 0, 0, 0);
  tb->setSpacing(3);
  cmdApplyRunOut_ = ToolButton("cmdApplyRunOut", "Apply Runout\nCorrection", framePolarTB_);
  cmdLog_ = ToolButton("cmdLog", "Log Scale", framePolarTB_);
  cmdAnnData_ = ToolButton("cmdAnnData", "Data\nAnnotation", framePolarTB_);
  tb->addWidget(cmdApplyRunOut_);
  tb->addWidget(cmdLog_);
  tb->addWidget(cmdAnnData_);
  const char* scales[] = {"Instrument Scale", "Auto Scale", "User Scale"};
  for (int i = 0; i < 3; ++i) {
    // "Instrument Scale" shows as "Instrument\nScale" on two lines. Only the first button starts
    // visible; ShowScaleButton later shows the one matching the core's scale mode. All three call
    // the same handler, and core_ chooses the next mode.
    cmdPScale_[static_cast<std::size_t>(i)] = ToolButton(
        QString("cmdPScale_%1").arg(i + 1), QString(scales[i]).replace(' ', '\n'), framePolarTB_);
    cmdPScale_[static_cast<std::size_t>(i)]->setVisible(i == 0);
    tb->addWidget(cmdPScale_[static_cast<std::size_t>(i)]);
    connect(cmdPScale_[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
            [this] { cmdPScale_Click(); });
  }
  auto* channels = new QGridLayout;
  channels->setSpacing(2);
  for (int k = 1; k <= 8; ++k) {
    auto* b = ToolButton(QString("cmdPChnl_%1").arg(k), QString::number(k), framePolarTB_);
    b->setFixedWidth(34);
    // Two columns and four rows: for k = 3, row (3-1)/2 = 1 and column (3-1)%2 = 0.
    channels->addWidget(b, (k - 1) / 2, (k - 1) % 2);
    connect(b, &QPushButton::clicked, this, [this, k] { cmdPChnl_Click(k); });
    cmdPChnl_[static_cast<std::size_t>(k - 1)] = b;
  }
  tb->addLayout(channels);
  tb->addStretch(1);
  framePolarTB_->setFixedWidth(96);
  connect(cmdLog_, &QPushButton::clicked, this, [this] { cmdLog_Click(); });
  connect(cmdAnnData_, &QPushButton::clicked, this, [this] { cmdAnnData_Click(); });

  // True makes the polar graph square, so circles stay round at any size.
  cwgPolar_ = new GraphView(framePolar_, true);
  cwgPolar_->setObjectName("cwgPolar");
  auto* polar = new QHBoxLayout(framePolar_);
  polar->setContentsMargins(6, 6, 6, 6);
  polar->addWidget(framePolarTB_);
  polar->addWidget(cwgPolar_, 1);

  lblPRun_ = new QLabel("Balance Run and Vibration Data...", this);
  lblPRun_->setObjectName("lblPRun");
  lblPRun_->setWordWrap(true);
  lblPRun_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblPRun_->setMinimumHeight(48);

  auto* left = new QVBoxLayout;
  left->addWidget(framePolar_, 1);
  left->addWidget(lblPRun_);

  cwgTime_ = new GraphView(this);
  cwgTime_->setObjectName("cwgTime");
  cwgSpec_ = new GraphView(this);
  cwgSpec_->setObjectName("cwgSpec");
  auto* right = new QVBoxLayout;
  right->addWidget(cwgTime_, 1);
  right->addWidget(cwgSpec_, 1);

  auto* all = new QHBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  // The left (polar) and right (time and spectrum) columns share the width 5 : 6.
  all->addLayout(left, 5);
  all->addLayout(right, 6);

  // The axis-limit editor floats over the plot whose axis is edited.
  frameUScale_ = new QGroupBox(this);
  frameUScale_->setObjectName("frameUScale");
  auto* us = new QVBoxLayout(frameUScale_);
  us->setContentsMargins(6, 2, 6, 4);
  txtUScale_ = new QLineEdit(frameUScale_);
  txtUScale_->setObjectName("txtUScale");
  txtUScale_->setAlignment(Qt::AlignCenter);
  txtUScale_->setFixedWidth(kEditorTextWidth);
  // The filter lets eventFilter see Tab, Return and focus loss on the text box.
  txtUScale_->installEventFilter(this);
  us->addWidget(txtUScale_);
  frameUScale_->setFixedWidth(kEditorFrameWidth);
  // The editor is in no layout: ShowAxisLimitEditor sets its geometry by hand each time it opens.
  frameUScale_->hide();

  // Each lambda captures the plot id, so the shared handlers know which graph sent the signal.
  for (int plot = kPolar; plot <= kSpectrum; ++plot) {
    GraphView* g = graph(plot);
    connect(g, &GraphView::Pressed, this,
            [this, plot](double x, double y, Qt::MouseButton b) { Press(plot, x, y, b); });
    connect(g, &GraphView::CursorDragged, this,
            [this, plot](int k, double x) { DragCursor(plot, k, x); });
    connect(g, &GraphView::ModifierDown, this,
            [this, plot](int mask) { ModifierDown(plot, mask); });
    connect(g, &GraphView::ModifierUp, this, [this, plot] { ModifierUp(plot); });
    connect(g, &GraphView::RangesChanged, this, [this, plot] { TakeRanges(plot); });
  }
  // Labels kept apart in pixels are placed again whenever the polar plot
  // is laid out: its first real size comes after the plots were set up.
  connect(cwgPolar_, &GraphView::LaidOut, this, [this] { PlacePolarLabels(); });
  // Built here too, but while a core scene has no traces the graph's counts stay unset and the
  // Show functions skip it.
  BuildGraphs();
}

LivePlots::~LivePlots() = default;

GraphView* LivePlots::graph(int plot) const {
  // Any id other than kPolar or kTime yields the spectrum graph.
  return plot == kPolar ? cwgPolar_ : plot == kTime ? cwgTime_ : cwgSpec_;
}

QColor LivePlots::Colour(Long stored) const {
  // The stored colour is first converted to 0xRRGGBB: red in bits 16..23, green in 8..15, blue in
  // 0..7.
  const std::uint32_t rgb = auxiliary::RgbOfStoredColour(stored);
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// ------------------------------------------------------------ entry points

void LivePlots::SetupDisplay(const std::function<void()>& dataGridSetup) {
  // Order matters: the core builds the scenes, BuildGraphs sizes the graphs to them, and only then
  // can ShowAll fill them.
  core_.SetupDisplay(dataGridSetup);
  BuildGraphs();
  ShowChannelButtons();
  ShowAll();
}

void LivePlots::PlotTheData() {
  core_.PlotTheData();
  ShowAll();
}

void LivePlots::Refresh_DPrefs() {
  // Colours go onto widgets before the core refreshes; ApplyDisplayColours redraws once, and the
  // rebuilt graphs are shown again at the end.
  ApplyDisplayColours();
  core_.Refresh_DPrefs();
  BuildGraphs();
  ShowAll();
}

void LivePlots::SetupChannelButtons() {
  core_.SetupChannelButtons();
  ShowChannelButtons();
}

void LivePlots::InitialiseScale() {
  core_.InitialiseScale();
  ShowScaleButton();
}

void LivePlots::ShowScaleButton() {
  // Only the button whose 1-based index equals ScaleMode is shown; a mode outside 1..3 hides all
  // three.
  for (int i = 1; i <= 3; ++i) cmdPScale(i)->setVisible(i == core_.ScaleMode);
}

void LivePlots::ApplyDisplayColours() {
  const auto& prefs = m_.DisplayPrefs;
  SetBackground(framePolar_, Colour(prefs.FrameColor));
  SetBackground(framePolarTB_, Colour(prefs.FrameColor));
  SetBackground(lblPRun_, Colour(prefs.FrameColor));
  for (int plot = kPolar; plot <= kSpectrum; ++plot)
    graph(plot)->SetColours(Colour(prefs.BorderColor), Colour(prefs.BackgroundColor),
                            Colour(prefs.GridColor));
  for (int k = 1; k <= 8; ++k) {
    const QColor c = Colour(prefs.TraceColor[k]);
    // Waveforms and spectra are drawn with thin lines: a wider pen costs the
    // raster engine a stroked outline of every segment of 8192 points.
    cwgPolar_->SetTraceColour(k, c, 1.5);
    cwgTime_->SetTraceColour(k, c);
    cwgSpec_->SetTraceColour(k, c);
    // Only plotted channels get a coloured button here; the others keep their current face.
    if (m_.WindowLayout.PlotChannel[k]) SetButtonColour(cmdPChnl(k), c);
  }
  // Traces 9..15 are the polar circles, drawn in the grid colour.
  for (int t = kCircleTrace; t < kCircleTrace + 7; ++t)
    cwgPolar_->SetTraceColour(t, Colour(prefs.GridColor));
  ShowAll();
}

void LivePlots::ReplotNow() {
  // Replot(true) asks for an immediate redraw instead of the default Replot().
  for (int plot = kPolar; plot <= kSpectrum; ++plot) graph(plot)->Replot(true);
}

// ------------------------------------------------------------ buttons

void LivePlots::cmdPScale_Click() {
  core_.cmdPScale_Click();
  ShowScaleButton();
  ShowAll();
}

void LivePlots::cmdPChnl_Click(int k) {
  core_.cmdPChnl_Click(k);
  ShowChannelButtons();
  ShowAll();
}

void LivePlots::cmdAnnData_Click() {
  core_.cmdAnnData_Click();
  // Annotation affects only the polar plot, so only that one is redrawn.
  ShowPolar();
  cwgPolar_->Replot();
}

void LivePlots::cmdLog_Click() {
  core_.cmdLog_Click();
  // Green marks the log scale as on; an invalid QColor returns the button to its default face.
  SetButtonColour(cmdLog_, core_.logButtonOn() ? Colour(kGreen) : QColor());
  ShowWave(kSpectrum);
  cwgSpec_->Replot();
}

// ------------------------------------------------------------ scenes to graphs

void LivePlots::BuildGraphs() {
  const auto& prefs = m_.DisplayPrefs;
  // Counts are reset only when they differ, so repeated calls keep the existing graph items.
  if (core_.polar().hasTraces && cwgPolar_->TraceCount() != kArrowTrace) {
    cwgPolar_->SetTraceCount(kArrowTrace, GraphView::Style::LineAndPoints);
    // Circles and arrow draw lines only, while channel traces 1..8 keep the point marks of
    // LineAndPoints.
    for (int t = kCircleTrace; t <= kArrowTrace; ++t) cwgPolar_->SetTracePoints(t, false);
    cwgPolar_->SetLabelCount(kCaptionLabel);
  }
  // Readings stay legible over traces and grid lines: the run labels and the
  // caption on a veil of the plot area's colour, the markers on the colour itself.
  const QColor area = Colour(prefs.BackgroundColor);
  QColor veil = area;
  // Alpha 190 of 255 keeps the veil mostly opaque, so grid and traces show only faintly through
  // it.
  veil.setAlpha(190);
  for (int i = 1; i <= kRunLabels; ++i) cwgPolar_->SetLabelBackground(i, veil);
  for (int k = 0; k < 8; ++k) cwgPolar_->SetLabelBackground(kMarkerLabel + k, area);
  cwgPolar_->SetLabelBackground(kCaptionLabel, veil);
  for (int k = 1; k <= 8; ++k) cwgPolar_->SetTraceColour(k, Colour(prefs.TraceColor[k]), 1.5);
  for (int t = kCircleTrace; t < kArrowTrace; ++t)
    cwgPolar_->SetTraceColour(t, Colour(prefs.GridColor));
  // The arrow takes the caption's contrasting colour, not a trace colour.
  cwgPolar_->SetTraceColour(kArrowTrace, Colour(ScaleTextColour()), 1.5);
  for (int plot : {kTime, kSpectrum}) {
    GraphView* g = graph(plot);
    const auto& s = plot == kTime ? core_.time() : core_.spectrum();
    if (!s.hasTraces) continue;
    // Time and spectrum each carry 8 traces, 8 cursors and 8 cursor labels, indexed by channel.
    if (g->TraceCount() != 8) {
      g->SetTraceCount(8);
      g->SetCursorCount(8);
      g->SetLabelCount(8);
    }
    for (int k = 1; k <= 8; ++k) {
      g->SetTraceColour(k, Colour(prefs.TraceColor[k]));
      g->SetLabelBackground(k, veil);
    }
  }
  for (int plot = kPolar; plot <= kSpectrum; ++plot)
    graph(plot)->SetColours(Colour(prefs.BorderColor), Colour(prefs.BackgroundColor),
                            Colour(prefs.GridColor));
}

namespace {

// The font a label is drawn in.
QFont LabelFont(const GraphView* g, const plotcore::TextLabel& l) {
  QFont font = g->font();
  // A size of 0 or less keeps the graph's own point size.
  if (l.fontSize > 0) font.setPointSize(l.fontSize);
  font.setBold(l.bold);
  return font;
}

// A label's text size with the graph's padding around it, in pixels.
QSize LabelSize(const GraphView* g, const plotcore::TextLabel& l) {
  // 4 px of width and 2 px of height pad the text: a 40 × 14 text gives a 44 × 16 box.
  return QFontMetrics(LabelFont(g, l)).size(0, QString::fromStdString(l.text)) + QSize(4, 2);
}

plotcore::PixelBox BoxOf(const QRect& r) {
  return {static_cast<double>(r.left()), static_cast<double>(r.top()),
          static_cast<double>(r.width()), static_cast<double>(r.height())};
}

// Where a label is drawn, in the graph's pixels.
plotcore::PixelBox DrawnBox(const GraphView* g, const plotcore::TextLabel& l) {
  // The box comes from the anchor's pixel, the padded size and the alignment, with the plot area
  // passed in. PlacePolarLabels uses these boxes as fixed obstacles.
  const QPoint at = g->PixelAt(l.anchor.x, l.anchor.y);
  const QSize size = LabelSize(g, l);
  return plotcore::TextBoxAt(at.x(), at.y(), size.width(), size.height(), l.alignment,
                             BoxOf(g->PlotAreaRect()));
}

// Labels whose points lie close together would draw their texts over one
// another, or over the boxes in `fixed` (the polar plot's channel markers):
// the placement without Qt (plotcore::SpreadLabels) moves them apart, each
// label's point stays.
void SpreadLabels(const GraphView* g, std::span<plotcore::TextLabel> labels,
                  const std::vector<plotcore::PixelBox>& fixed = {}) {
  // Before the first layout there is no plot area; the labels keep their anchors until LaidOut
  // triggers placement again.
  if (g->PlotAreaRect().isEmpty()) return;
  std::vector<plotcore::PixelLabel> placing;
  std::vector<plotcore::TextLabel*> placed;
  for (auto& l : labels) {
    // Labels with empty text are skipped, so moves and placed share indices with each other, not
    // with labels.
    if (l.text.empty()) continue;
    const QPoint at = g->PixelAt(l.anchor.x, l.anchor.y);
    const QSize size = LabelSize(g, l);
    placing.push_back({static_cast<double>(at.x()), static_cast<double>(at.y()),
                       static_cast<double>(size.width()), static_cast<double>(size.height()),
                       l.alignment});
    placed.push_back(&l);
  }
  const std::vector<double> moves =
      plotcore::SpreadLabels(fixed, placing, BoxOf(g->PlotAreaRect()));
  for (std::size_t i = 0; i < placed.size(); ++i) {
    // Moves are vertical pixel offsets. A label is shifted by converting its anchor to pixels,
    // adding the offset and converting back, so x stays put. Truncation turns a move of 12.7 into
    // 12 pixels.
    if (moves[i] == 0) continue;
    const QPoint at = g->PixelAt(placed[i]->anchor.x, placed[i]->anchor.y);
    placed[i]->anchor.y = g->ValueAt(at + QPoint(0, static_cast<int>(moves[i]))).y;
  }
}

}  // namespace

void LivePlots::ShowPolar() {
  const plotcore::PolarScene& s = core_.polar();
  GraphView* g = cwgPolar_;
  // Returns until BuildGraphs has given the polar graph its 16 traces.
  if (!s.hasTraces || g->TraceCount() != kArrowTrace) return;
  g->SetAxes(s.axes);
  for (int k = 1; k <= 8; ++k) {
    // The scene's arrays are indexed by channel 1..8, like the traces.
    g->SetTraceXY(k, s.traces[k]);
    g->SetTraceVisible(k, s.traceVisible[k]);
  }
  for (int i = 0; i < 7; ++i)
    g->SetTraceXY(kCircleTrace + i, s.circles[static_cast<std::size_t>(i)]);
  g->SetTraceXY(kArrowTrace, s.arrow);
  PlacePolarLabels();
  g->SetLabel(kCaptionLabel, s.caption, Colour(ScaleTextColour()));
}

// The scale caption and the rotation arrow stand on the plot area.
Long LivePlots::ScaleTextColour() const {
  // Picked against the plot area's background colour, on which the caption and arrow stand.
  return static_cast<Long>(plotcore::ContrastingTextColour(m_.DisplayPrefs.BackgroundColor));
}

void LivePlots::PlacePolarLabels() {
  const plotcore::PolarScene& s = core_.polar();
  GraphView* g = cwgPolar_;
  // Needs all 89 label slots from BuildGraphs; before that there is nothing to place.
  if (!s.hasTraces || g->LabelCount() < kCaptionLabel) return;
  const ByChannel<plotcore::TextLabel> markers = StackedMarkers();
  std::vector<plotcore::PixelBox> markerBoxes;
  for (int k = 1; k <= 8; ++k) {
    g->SetLabel(kMarkerLabel + k - 1, markers[k], Colour(markers[k].colour));
    // Only markers with text become obstacles for the run labels.
    if (!markers[k].text.empty()) markerBoxes.push_back(DrawnBox(g, markers[k]));
  }
  // A trim run near the centre or runs alike keep readable values, and a
  // run next to a channel's marker leaves the marker readable.
  auto runLabels = s.runLabels;
  SpreadLabels(g, runLabels, markerBoxes);
  for (int i = 0; i < kRunLabels; ++i) {
    const plotcore::TextLabel& l = runLabels[static_cast<std::size_t>(i)];
    // Slot i of the spread copy goes to label i + 1, for all 80 slots.
    g->SetLabel(i + 1, l, Colour(l.colour));
  }
}

// Markers of channels at one sensor angle stand one behind the other towards
// the centre, each 7.5 % of the axis further in than the one before. Where
// the plot is small that step is shorter than the text of the marker before
// it (its height above or below the centre, its width beside it): the marker
// then steps in by that text instead, so no two cover each other. Each is
// placed from the one before as already placed, so every marker stands
// inside the one before it. Without a plot area yet the markers stand where
// the step alone puts them; they are placed again once the plot is laid out.
ByChannel<plotcore::TextLabel> LivePlots::StackedMarkers() const {
  // Also starts from the core's markers on each call, so layouts do not compound.
  ByChannel<plotcore::TextLabel> markers = core_.polar().markers;
  const QRect area = cwgPolar_->PlotAreaRect();
  const double xmax = core_.polar().axes.x.max;
  // A collapsed plot area, or an x maximum that is zero, negative or NaN, leaves the core's
  // anchors unchanged.
  if (area.width() < 2 || area.height() < 2 || !(xmax > 0)) return markers;
  const auto& c = m_.ProjectSetup.Channels;
  QFont font = cwgPolar_->font();
  // Width is measured in 12-point bold, not the label's own font.
  font.setPointSize(12);
  font.setBold(true);
  const QFontMetrics metrics(font);
  const QPointF centre = cwgPolar_->PixelAt(0, 0);
  // Channel 1 never has a lower channel, so it stays where the core put it.
  for (int ch = 2; ch <= 8; ++ch) {
    if (c.ChannelType[ch] == kUnused) continue;
    int before = 0;  // the nearest lower channel at the same angle
    for (int lower = ch - 1; lower >= 1 && before == 0; --lower)
      if (c.ChannelType[lower] != kUnused && c.SensorAngle[lower] == c.SensorAngle[ch])
        before = lower;
    if (before == 0) continue;
    const plotcore::Point ray = plotcore::PolarPoint(1, c.SensorAngle[ch] + 90.0);
    // Pixels per axis unit along the ray, and the ray's direction on screen.
    const QPointF reach = QPointF(cwgPolar_->PixelAt(ray.x * xmax, ray.y * xmax)) - centre;
    const double pixelsPerUnit = std::hypot(reach.x(), reach.y()) / xmax;
    if (!(pixelsPerUnit > 0)) continue;
    // Unit direction on screen: the vector divided by its own length.
    const QPointF along = reach / (pixelsPerUnit * xmax);
    // The box for the text "(n)" of the outer marker, with 6 × 4 px of padding.
    const QSize box = metrics.size(0, QString("(%1)").arg(before)) + QSize(6, 4);
    // The box's extent along the ray: its full width on a horizontal ray and its full height on a
    // vertical one.
    const double needed = std::fabs(along.x()) * box.width() + std::fabs(along.y()) * box.height();
    const plotcore::Point& outer = markers[before].anchor;
    const plotcore::Point& rule = markers[ch].anchor;
    const double r = std::max(0.0, std::min(std::hypot(rule.x, rule.y),
                                            std::hypot(outer.x, outer.y) - needed / pixelsPerUnit));
    markers[ch].anchor = {r * ray.x, r * ray.y};
  }
  return markers;
}

void LivePlots::ShowWave(int plot) {
  const plotcore::WaveScene& s = plot == kTime ? core_.time() : core_.spectrum();
  GraphView* g = graph(plot);
  // Skipped until BuildGraphs has given the graph 8 traces.
  if (!s.hasTraces || g->TraceCount() != 8) return;
  g->SetCaptions(s.xCaption, s.yCaption);
  g->SetLogY(s.logY);
  g->SetAxes(s.axes);
  for (int k = 1; k <= 8; ++k) {
    // Hidden traces keep their old data; only visible ones are refilled.
    if (s.traceVisible[k]) g->SetTraceY(k, s.dx, s.values[k]);
    g->SetTraceVisible(k, s.traceVisible[k]);
  }
  ShowCursors(plot);
}

void LivePlots::ShowCursors(int plot) {
  const plotcore::WaveScene& s = plot == kTime ? core_.time() : core_.spectrum();
  GraphView* g = graph(plot);
  if (!s.hasTraces || g->TraceCount() != 8) return;
  // Channels reading alike at the cursor keep readable values.
  std::array<plotcore::TextLabel, 8> labels;
  for (int k = 1; k <= 8; ++k) labels[static_cast<std::size_t>(k - 1)] = s.cursorLabels[k];
  SpreadLabels(g, labels);
  for (int k = 1; k <= 8; ++k) {
    const QColor c = Colour(m_.DisplayPrefs.TraceColor[k]);
    const plotcore::TextLabel& l = labels[static_cast<std::size_t>(k - 1)];
    // The cursor takes the channel's trace colour, while the label keeps its own colour.
    g->SetCursor(k, s.cursorX[k], s.cursorY[k], s.cursorVisible[k], c);
    g->SetLabel(k, l, Colour(l.colour));
  }
}

void LivePlots::ShowChannelButtons() {
  const auto& buttons = core_.channelButtons();
  for (int k = 1; k <= 8; ++k) {
    const plotcore::ChannelButton& b = buttons[static_cast<std::size_t>(k - 1)];
    QPushButton* button = cmdPChnl(k);
    button->setVisible(b.visible);
    // A hidden button keeps its old caption, tool tip and state.
    if (!b.visible) continue;
    button->setText(QString::fromStdString(b.caption));
    button->setToolTip(QString::fromStdString(b.toolTip));
    button->setEnabled(b.enabled);
    // buttonFace selects the default face; otherwise the channel colour fills the button.
    SetButtonColour(button, b.buttonFace ? QColor() : Colour(b.colour));
  }
}

void LivePlots::ShowAll() {
  ShowPolar();
  ShowWave(kTime);
  ShowWave(kSpectrum);
  // Each graph is replotted once, after all three are updated.
  for (int plot = kPolar; plot <= kSpectrum; ++plot) graph(plot)->Replot();
}

// ------------------------------------------------------------ mouse and keys

void LivePlots::Press(int plot, double x, double y, Qt::MouseButton button) {
  // Right presses do nothing here.
  if (button != Qt::LeftButton) return;
  // True means the core handled the press, for example by moving a cursor; polar changes are not
  // redrawn here. False opens the editor on the plot that core_.ActivePlot names.
  if (core_.PressPlot(plot, x, y)) {
    if (plot != kPolar) {
      ShowCursors(plot);
      graph(plot)->Replot();
    }
    return;
  }
  ShowAxisLimitEditor();
}

void LivePlots::DragCursor(int plot, int k, double x) {
  // Cursors that stand together move together.
  GraphView* g = graph(plot);
  const auto& s = plot == kTime ? core_.time() : core_.spectrum();
  // Read once before the loop, so every channel is compared with the position cursor k had when
  // this drag step began; exact equality decides which cursors move along.
  const double from = s.cursorX[k];
  for (int j = 1; j <= 8; ++j)
    if (j == k || s.cursorX[j] == from) core_.MoveCursor(plot, j, x);
  ShowCursors(plot);
  g->Replot();
}

void LivePlots::ModifierDown(int plot, int mask) {
  const int mode = plotcore::TrackModeOfModifiers(mask);
  // A negative result means the modifiers map to no mode, and the current mode stays.
  if (mode >= 0) graph(plot)->SetTrackMode(mode);
}

void LivePlots::ModifierUp(int plot) {
  GraphView* g = graph(plot);
  // Only modes that capture user limits copy the graph's ranges into the core on key-up; every
  // release ends in kTrackNone.
  if (plotcore::CapturesUserLimits(g->TrackMode())) {
    TakeRanges(plot);
    core_.CaptureUserLimits(plot);
    if (plot == kPolar) {
      // The grid, its caption and the markers follow the new axes.
      core_.DrawChannelMarkers();
      core_.DrawPolarGrid();
      ShowPolar();
      g->Replot();
    }
  }
  g->SetTrackMode(plotcore::kTrackNone);
}

void LivePlots::TakeRanges(int plot) {
  // Writes through the reference that core_.axes returns.
  core_.axes(plot) = graph(plot)->Axes();
}

// ------------------------------------------------------------ axis-limit editor

void LivePlots::ShowAxisLimitEditor() {
  const auto& e = core_.editor();
  GraphView* g = graph(core_.ActivePlot);
  frameUScale_->setTitle(QString::fromStdString(e.choice.caption));
  txtUScale_->setToolTip(QString::fromStdString(e.choice.toolTip));
  txtUScale_->setText(QString::fromStdString(e.text));
  frameUScale_->adjustSize();
  // The active graph's rectangle in this widget's coordinates, where the editor is placed.
  const QRect r(g->mapTo(this, QPoint(0, 0)), g->size());
  // At least 105 px wide, however small the size hint.
  const QSize size = frameUScale_->sizeHint().expandedTo(QSize(kEditorFrameWidth, 0));
  QPoint at;
  // Place 1 is the top-left corner; 2 the left edge, 32 px above the bottom; 3 the bottom edge, 32
  // px in from the left; anything else the bottom-right corner.
  switch (e.choice.place) {
    case 1:
      at = r.topLeft();
      break;
    case 2:
      at = QPoint(r.left(), r.bottom() - kEditorOffset - size.height());
      break;
    case 3:
      at = QPoint(r.left() + kEditorOffset, r.bottom() - size.height());
      break;
    default:
      at = QPoint(r.right() - size.width(), r.bottom() - size.height());
      break;
  }
  frameUScale_->setGeometry(QRect(at, size));
  // raise() keeps the editor above the graphs it overlaps.
  frameUScale_->raise();
  frameUScale_->show();
  txtUScale_->setFocus(Qt::OtherFocusReason);
  // Selecting the text lets the first keystroke replace the old limit.
  txtUScale_->selectAll();
}

void LivePlots::CommitEditor() {
  // Guards against a second commit. On Return, moving focus to the graph fires FocusOut first,
  // which commits and hides the editor; the explicit call that follows then returns here.
  if (!frameUScale_->isVisible()) return;
  // Hidden before committing, so the ShowAll below runs without the editor visible.
  frameUScale_->hide();
  core_.CommitAxisLimit(txtUScale_->text().toStdString());
  ShowScaleButton();
  ShowAll();
}

bool LivePlots::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtUScale_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
        graph(core_.ActivePlot)->setFocus(Qt::OtherFocusReason);
        CommitEditor();
        // Consuming the key keeps Tab from moving focus along the chain and keeps Return out of
        // the line edit.
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // FocusOut commits but is passed on, so the line edit still handles it.
      CommitEditor();
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orvella::plots
