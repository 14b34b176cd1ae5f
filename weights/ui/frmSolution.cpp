/*
 * Shows a balance solution in a top-level window: a fixed grid of per-plane results with tick and
 * cross marks, a polar plot of the corrections, an options panel, and a tool bar with report,
 * plot-copy and viewer buttons plus a Goodman box. The constructor builds the widgets and then
 * runs Form_Load, which lays out the grid before filling it. Grid clicks and the Goodman box
 * change the project, refresh the marks and ask the host to recompute. The loading_ flag keeps the
 * Goodman handler from acting while the window itself sets the box. Closing disables the host's
 * balance report and records the window layout.
 */
#include "weights/ui/frmSolution.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/ProjectFiles.h"
#include "weights/core/PolarGeometry.h"
#include "weights/ui/PolarPlot.h"
#include "weights/ui/SolutionOptionsPanel.h"
#include "weights/ui/StoredColour.h"
#include "weights/ui/WeightsUi.h"

namespace orvella {

namespace {

const char* const kGoodmanToolTip =
    "Use Goodman Least Squares algorythm to minimize residual vibration on all inputs";

// A green tick or a red cross.
QIcon MarkIcon(bool yes) {
  // Drawn at 24 pixels and shown in the grid at the 20-pixel icon size.
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(yes ? QColor(0, 150, 0) : QColor(200, 0, 0), 4, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin));
  if (yes) {
    p.drawPolyline(QPolygon({QPoint(4, 13), QPoint(10, 19), QPoint(20, 5)}));
  } else {
    p.drawLine(5, 5, 19, 19);
    p.drawLine(19, 5, 5, 19);
  }
  return QIcon(pixmap);
}

}  // namespace

namespace {

// The options scroll where the screen is short (a 768-line screen); else
// they show whole.
class OptionsArea : public QScrollArea {
 public:
  // The panel is placed in a resizable scroll area, so it stretches to the area's width and
  // scrolls only when the area is shorter than the panel.
  OptionsArea(QWidget* options, QWidget* parent) : QScrollArea(parent) {
    setWidget(options);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
  }
  // Asks for the panel's full size, so the layout shows it whole when there is room.
  QSize sizeHint() const override { return widget()->sizeHint(); }
  QSize minimumSizeHint() const override {
    // Keeps the panel's minimum width but only the scroll area's own minimum height, so the area
    // may shrink vertically and scroll instead of widening.
    return {widget()->minimumSizeHint().width(), QScrollArea::minimumSizeHint().height()};
  }
};

}  // namespace

frmSolution::frmSolution(Project& m, BalanceSolution& s, WeightsWindowHost& host,
                         ReportLauncher& launcher, QWidget* owner)
    : QWidget(owner, Qt::Window), m_(m), s_(s), host_(host), launcher_(launcher) {
  setWindowTitle("Balance Solution");
  // Index 0 is the tick and index 1 the cross; ShowMarks picks by this order.
  cmdSol = {MarkIcon(true), MarkIcon(false)};

  Toolbar1 = new QToolBar(this);
  Toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const QStyle::StandardPixmap icons[] = {QStyle::SP_FileDialogDetailedView,
                                          QStyle::SP_FileDialogContentsView,
                                          QStyle::SP_DialogOpenButton};
  const char* captions[] = {"Report", "Plot", "Viewer"};
  const char* tips[] = {"Copy Balance Solution to Clipboard", "Copy Polar Plot to Clipboard",
                        "Start Application - Desired Report Format"};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QToolButton(Toolbar1);
    button->setIcon(style()->standardIcon(icons[i]));
    button->setText(captions[i]);
    button->setToolTip(tips[i]);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each button passes its loop index, so 0 is Report, 1 is Plot and 2 is Viewer in
    // cmdSolRpt_Click.
    connect(button, &QToolButton::clicked, this, [this, i] { cmdSolRpt_Click(i); });
    Toolbar1->addWidget(button);
    cmdSolRpt[static_cast<std::size_t>(i)] = button;
  }
  Toolbar1->addSeparator();
  chkGoodman = new QCheckBox("Optimize Solution ", Toolbar1);
  chkGoodman->setToolTip(kGoodmanToolTip);
  chkGoodman->setAutoFillBackground(false);
  connect(chkGoodman, &QCheckBox::clicked, this, [this] { chkGoodman_Click(); });
  // The returned action is kept because the box in the tool bar is shown and hidden through it.
  goodmanAction_ = Toolbar1->addWidget(chkGoodman);

  lblKeep = new QLabel(this);
  lblKeep->setObjectName("lblKeep");
  lblKeep->setWordWrap(true);
  QFont bold = lblKeep->font();
  bold.setBold(true);
  lblKeep->setFont(bold);

  lblStatus = new QLabel(this);
  lblStatus->setObjectName("lblStatus");
  lblStatus->hide();

  gridSolution = new QTableWidget(this);
  PrepareFixedGrid(gridSolution);
  gridSolution->setIconSize(QSize(20, 20));
  connect(gridSolution, &QTableWidget::cellClicked, this,
          [this](int row, int column) { gridSolution_Click(row, column); });

  cwgBal = new PolarPlot(this);
  pnlOptions = new SolutionOptionsPanel(
      m_, s_, [this] { host_.CalcBalanceSolution(); }, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(Toolbar1);
  layout->addWidget(lblStatus);
  layout->addWidget(lblKeep);
  layout->addWidget(gridSolution);
  layout->addWidget(new OptionsArea(pnlOptions, this));
  layout->addWidget(cwgBal, 1);

  // Runs last because it uses every widget created above.
  Form_Load();
}

void frmSolution::Form_Load() {
  loading_ = true;
  m_.WindowLayout.SolutionOpen = kTrue;
  // Must run before UpdateGridSolution, which writes into the cells that FillFixedGrid creates.
  SetupGridSolution();
  UpdateGridSolution();
  SetBackground(this, StoredColour(m_.DisplayPrefs.FrameColor));
  cmdSolRpt[2]->setToolTip(QString::fromStdString(ReportViewerToolTip(m_)));
  host_.SetBalanceReportEnabled(true);
  cwgBal->SetColours(PlotColours(m_));
  cwgBal->SetFrame(BuildPolarFrame(m_));
  // ShowGoodman returns early when this is false, so a hidden box is never updated.
  goodmanAction_->setVisible(GoodmanVisible(m_));
  ShowGoodman();
  GrowToContents(this);
  loading_ = false;
}

void frmSolution::SetupGridSolution() {
  grid_ = orvella::SetupGridSolution(m_);
  std::vector<std::vector<std::string>> texts;
  for (const auto& row : grid_.cells) {
    texts.emplace_back();
    for (const auto& cell : row) texts.back().push_back(cell.text);
  }
  FillFixedGrid(gridSolution, texts, grid_.columnTwips);
  // 500 twips, or two lines of this desktop's font where that is more.
  const int twoLines = 2 * gridSolution->fontMetrics().lineSpacing() + 6;
  for (int r = 0; r < grid_.rows(); ++r)
    gridSolution->setRowHeight(
        r, std::max(twoLines, grid_.rowTwips[static_cast<std::size_t>(r)] / kTwipsPerPixel));
  // Hidden rows (1 twip high) are hidden outright; the grid is as high as
  // its rows, the plot takes the rest.
  int height = 2 * gridSolution->frameWidth() + 2;
  for (int r = 0; r < grid_.rows(); ++r) {
    const bool hidden = grid_.rowTwips[static_cast<std::size_t>(r)] <= kHiddenRowTwips;
    gridSolution->setRowHidden(r, hidden);
    if (!hidden) height += gridSolution->rowHeight(r);
  }
  // At most 300 pixels of it must show, so the window fits a 768-line
  // screen; a taller grid scrolls.
  gridSolution->setMinimumHeight(std::min(height, 300));
  // Leaves room for the horizontal scroll bar, so it does not cover the last row.
  gridSolution->setMaximumHeight(height + gridSolution->horizontalScrollBar()->sizeHint().height());
}

void frmSolution::UpdateGridSolution() {
  setWindowTitle(QString::fromStdString(SolutionCaption(m_, host_.SolutionCoefficientsFile())));
  orvella::UpdateGridSolution(m_, s_, grid_, pnlOptions->WeightUnitName());
  // A solution from stored coefficients had no trial weights to keep.
  gridSolution->setColumnHidden(1, !host_.SolutionCoefficientsFile().empty());
  // Starts at row 1, so the heading row keeps its texts from SetupGridSolution.
  for (int r = 1; r < grid_.rows(); ++r)
    for (int c = 0; c < grid_.columns(); ++c)
      gridSolution->item(r, c)->setText(QString::fromStdString(grid_.at(r, c).text));
  ShowMarks();
  cwgBal->SetFrame(BuildPolarFrame(m_));
  std::vector<QColor> colours;
  // One colour per plane: the split's two arrows share their plane's.
  for (int p = 1; p <= grid_.planes; ++p) {
    const QColor c = StoredColour(m_.DisplayPrefs.TraceColor[p]);
    colours.push_back(c);
    if (ShowsSplit(m_, s_, p)) colours.push_back(c);
  }
  cwgBal->SetArrows(CorrectionArrows(m_, s_), colours);
  pnlOptions->ShowSolution();
  ShowGoodman();
}

void frmSolution::ShowGoodman() {
  if (!GoodmanVisible(m_)) return;
  const bool setAside = pnlOptions->MinMaxOn();
  // The previous value is restored rather than cleared, so a call from Form_Load leaves loading_
  // set until Form_Load ends.
  const bool wasLoading = loading_;
  loading_ = true;
  chkGoodman->setEnabled(!setAside);
  // Only the box is unticked; GoodmanValue in the project is left as it is.
  chkGoodman->setChecked(!setAside && GoodmanValue(m_) == 1);
  chkGoodman->setToolTip(QString(setAside ? kGoodmanSetAsideText : kGoodmanToolTip));
  loading_ = wasLoading;
}

void frmSolution::ShowMarks() {
  lblKeep->setText(QString::fromStdString(KeepHeadingText(m_, host_.SolutionCoefficientsFile())));
  for (int r = 1; r < grid_.rows(); ++r) {
    // Column 0 is skipped, so it never gets a mark; GridMark::None clears any earlier icon.
    for (int c = 1; c < grid_.columns(); ++c) {
      const GridMark mark = grid_.at(r, c).mark;
      gridSolution->item(r, c)->setIcon(mark == GridMark::None  ? QIcon()
                                        : mark == GridMark::Yes ? cmdSol[0]
                                                                : cmdSol[1]);
    }
  }
}

void frmSolution::gridSolution_Click(int row, int column) {
  // A click in the hidden keep column is ignored.
  if (gridSolution->isColumnHidden(column)) return;
  // Nothing is refreshed or recomputed unless the click changed the project.
  if (!SolutionGridClick(m_, grid_, row, column)) return;
  // The new mark shows at once, whatever the recomputed solution says.
  orvella::UpdateGridSolution(m_, s_, grid_, pnlOptions->WeightUnitName());
  ShowMarks();
  host_.CalcBalanceSolution();
}

void frmSolution::chkGoodman_Click() {
  // Ignores clicks while the window itself is setting the box.
  if (loading_) return;
  // Stores the choice as 1 or 0 before the recompute reads it.
  SetGoodmanOption(m_, chkGoodman->isChecked() ? 1 : 0);
  host_.CalcBalanceSolution();
}

void frmSolution::cmdSolRpt_Click(int index) {
  switch (index) {
    case 0:
      host_.ShowBalanceReport();
      break;
    case 1:
      // The corrections' plot of this window, which is what the operator
      // looks at here (the main window's Copy Plot Window copies its own).
      QGuiApplication::clipboard()->setImage(cwgBal->grab().toImage());
      // The label stays visible after later button presses; nothing here hides it again.
      lblStatus->setText("The polar plot of the corrections is on the clipboard.");
      lblStatus->show();
      break;
    case 2: {
      // A report that could not be written is not opened: the viewer would
      // show an older one.
      if (!host_.ShowBalanceReport()) break;
      const ViewerLaunch launch = ReportViewerLaunch(m_);
      if (!LaunchReportViewer(launcher_, launch, ReportPlotOf(m_, s_)))
        m_.ui().ShowMessage(ViewerFailedMessage(launch), MessageIcon::Exclamation);
      break;
    }
    default:
      break;
  }
}

void frmSolution::Form_Unload() {
  // Goes through closeEvent, so closing by command and by the window frame do the same work.
  close();
}

void frmSolution::closeEvent(QCloseEvent* event) {
  host_.SetBalanceReportEnabled(false);
  // When saving is suppressed, SolutionOpen keeps the true value set in Form_Load.
  if (!m_.Run().SuppressSave()) m_.WindowLayout.SolutionOpen = kFalse;
  // Runs after SolutionOpen is updated, so the saved layout records whether the window is open.
  SaveWindowLayoutOnClose(m_);
  event->accept();
}

}  // namespace orvella
