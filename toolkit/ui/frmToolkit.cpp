/*
 * Builds the Balance Toolkit window: a column of unit and material selectors beside nine tabs,
 * each a calculator whose entry boxes, option buttons and grids write into state_, while tk_ turns
 * the values into result texts. Form_Load builds every widget, checks loaded values against their
 * ranges, sets options from the state, fills the boxes and then runs every calculation once with
 * Loading cleared. Values are committed when focus leaves a box, when a grid's cell editor
 * commits, or when the window closes; each commit recalculates one calculator group and refreshes
 * all result labels. An application-wide event filter handles F1 for help and the entry boxes'
 * Enter key and focus loss.
 */
#include "toolkit/ui/frmToolkit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "toolkit/core/ToolkitFields.h"
#include "toolkit/ui/GridCellEditor.h"
#include "toolkit/ui/HelpLauncher.h"
#include "toolkit/ui/ToolkitPicture.h"

namespace orvella {

// One help topic per tab, in tab order; SSTab1_Click stores the entry for the shown tab and F1
// hands it to the help launcher.
const std::array<int, 9> frmToolkit::kTabHelpContext{9, 10, 11, 12, 13, 18, 15, 16, 17};

namespace {

// Sizes are given in twips at 15 per pixel: Px(120) is 8 and Px(1800) is 120; integer division
// truncates, so Px(415) is 27.
constexpr int kTwipsPerPixel = 15;

int Px(int twips) {
  return twips / kTwipsPerPixel;
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Result texts use CR LF line breaks; labels want LF.
QString Lines(const std::string& s) {
  return Q(s).replace("\r\n", "\n");
}

QString Magnitude(double v) {
  return Q(FormatMagnitude(v));
}

QString Degrees(double v) {
  return Q(FormatPattern(v, "000"));
}

// A frame holding the picture at the left and the calculator's controls.
QGroupBox* CalculatorFrame(const char* name, const char* tooltip, ToolkitPicture* picture,
                           QLayout* controls) {
  // With a null picture the controls stand alone; the stretches keep the controls at the top and
  // the frame's contents at the left.
  auto* frame = new QGroupBox;
  frame->setObjectName(name);
  frame->setToolTip(tooltip);
  auto* row = new QHBoxLayout(frame);
  if (picture) row->addWidget(picture, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->addLayout(controls);
  column->addStretch(1);
  row->addLayout(column);
  row->addStretch(1);
  return frame;
}

// Widens the columns whose texts need more room than their stored width in
// this font, and sizes the grid to its cells.
void FitGrid(QTableWidget* grid) {
  // Each column becomes as wide as its widest line of text plus 12 pixels, never narrower than its
  // set width; multi-line headers are measured line by line. It relies on every cell having an
  // item, as Grid gives them.
  int width = 0, height = 0;
  for (int c = 0; c < grid->columnCount(); ++c) {
    int needed = grid->columnWidth(c);
    for (int r = 0; r < grid->rowCount(); ++r) {
      const QString text = grid->item(r, c)->text();
      for (const QString& line : text.split('\n'))
        needed = std::max(needed, grid->fontMetrics().horizontalAdvance(line) + 12);
    }
    grid->setColumnWidth(c, needed);
    width += needed;
  }
  for (int r = 0; r < grid->rowCount(); ++r) height += grid->rowHeight(r);
  const int frame = 2 * grid->frameWidth();
  // As wide as the columns plus 120 twips.
  grid->setFixedSize(width + Px(120) + frame, height + frame);
}

// The window's contents scroll where the screen is smaller than they are
// (a 1024 x 768 screen); elsewhere the window shows them whole.
class ContentsArea : public QScrollArea {
 public:
  explicit ContentsArea(QWidget* contents) {
    setWidget(contents);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
  }
  // Reports the contents' own hint, so the window can size itself to the whole contents rather
  // than to a scroll area's default.
  QSize sizeHint() const override { return widget()->sizeHint(); }
};

// The room a window has on its screen, less the window manager's frame.
QSize RoomOnScreen(const QWidget* window) {
  const QScreen* screen = window->screen();
  // Without a screen the room is unbounded and the window takes its whole size.
  if (screen == nullptr) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  return screen->availableGeometry().size() - QSize(16, 48);
}

QWidget* Page(QWidget* content) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(content);
  return page;
}

}  // namespace

frmToolkit::frmToolkit(Project& m, HelpLauncher* help, QWidget* parent, int tab)
    : QWidget(parent, Qt::Window),
      m_(m),
      state_(m.WindowLayout.Toolkit),
      tk_(m.WindowLayout.Toolkit, m.ui()),
      help_(help) {
  // With no launcher given the window owns a DocumentHelpLauncher, so help_ is never null
  // afterwards.
  if (!help_) {
    ownHelp_ = std::make_unique<DocumentHelpLauncher>();
    help_ = ownHelp_.get();
  }
  setObjectName("frmToolkit");
  setWindowTitle("Balance Toolkit");
  Form_Load(tab);
  // F1 anywhere in the window opens the help, as the window sees keys first.
  qApp->installEventFilter(this);
}

frmToolkit::~frmToolkit() = default;

void frmToolkit::Form_Load(int tab) {
  // While Loading is set, Option_Click and cmbBalGrade_Click store state without recalculating on
  // half-built widgets; it is lowered before the single Recalc of all calculators.
  tk_.Loading = true;

  SSTab1 = new QTabWidget;
  SSTab1->setObjectName("SSTab1");
  // All nine captions stay visible: the window is as wide as the tab row.
  SSTab1->setUsesScrollButtons(false);
  SSTab1->setElideMode(Qt::ElideNone);
  SSTab1->addTab(MakeTrialTab(), "Trial  Weight");
  SSTab1->addTab(MakeSplitTab(), "Split Weights");
  SSTab1->addTab(MakeResolveTab(), "Resolving Weights");
  SSTab1->addTab(MakeChordTab(), "Chord-Angle-Arc");
  SSTab1->addTab(MakeRunoutTab(), "&Runout Compensation");
  SSTab1->addTab(MakeArcTab(), "Arc Weight");
  SSTab1->addTab(MakeToleranceTab(), "&Unbalance Tolerance");
  SSTab1->addTab(MakeStockTab(), "Stock Weights");
  SSTab1->addTab(MakeDrillTab(), "Drill Bit Weights");

  auto* contents = new QWidget;
  auto* layout = new QHBoxLayout(contents);
  layout->setContentsMargins(Px(120), Px(120), Px(60), Px(60));
  layout->addWidget(MakeSelectors(), 0, Qt::AlignTop);
  layout->addWidget(SSTab1, 1);
  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(0, 0, 0, 0);
  window->addWidget(new ContentsArea(contents));

  // Values outside their load ranges take their defaults, silently.
  CheckToolkitLoadRanges(state_);
  // The grid is shown, V3 is calculated, then the grid is shown again so the result row carries
  // the fresh texts.
  ShowRunoutGrid();
  tk_.CalcRunout();
  ShowRunoutGrid();
  ShowResolveGrid();

  // Each option group paired with the state field holding its chosen index; this relies on every
  // field being a valid button id, as button() otherwise gives null.
  const std::pair<QButtonGroup*, Integer*> modes[] = {{optEU, &state_.ToolkitUnits},
                                                      {optMaterial, &state_.ToolkitMaterial},
                                                      {optTW, &state_.TrialMode},
                                                      {OptSW, &state_.SplitMode},
                                                      {optCAA, &state_.ChordMode},
                                                      {optArc, &state_.ArcMode},
                                                      {optStock, &state_.ToolkitStockShape},
                                                      {optFlat, &state_.FlatMode},
                                                      {optRound, &state_.RoundMode},
                                                      {optDB, &state_.DrillMode}};
  for (const auto& [group, field] : modes) {
    group->button(*field)->setChecked(true);
    // setChecked emits no idClicked, so ApplyOption is called directly to enable and show the
    // controls of each chosen option.
    ApplyOption(group, *field);
  }
  // Relies on MaterialTable holding no more entries than the five buttons MakeSelectors made.
  for (int i = 0; i < static_cast<int>(MaterialTable.size()); ++i)
    optMaterial->button(i)->setText(MaterialTable[i].name);
  for (int g = 0; g < static_cast<int>(GradeTable.size()); ++g)
    cmbBalGrade->addItem(Q(GradeText(g)));
  cmbBalGrade->setCurrentIndex(state_.ToolkitGrade);
  // Called directly as activated fires only on the user's choice; with Loading set it only stores
  // the grade and shows its classes.
  cmbBalGrade_Click(state_.ToolkitGrade);

  tk_.SetDensity();
  tk_.SetUnitLabels();
  SetCaptions();
  ShowEntries();

  tk_.Loading = false;
  // With Loading now false, kAllCalculators also makes Recalc refresh the split inputs.
  Recalc(kAllCalculators);

  // As large as the contents where the screen has room for them; else as
  // large as the screen, with scroll bars.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QSize whole = sizeHint(), room = RoomOnScreen(this);
  // Worked: contents 1100 x 600 on room 1008 x 720 give 1008 x 600; being narrower adds a scroll
  // bar's height below, giving 1008 x 600 plus the bar, still inside the room.
  QSize size = whole.boundedTo(room);
  if (size.width() < whole.width()) size.rheight() += bar;
  if (size.height() < whole.height()) size.rwidth() += bar;
  // The window never grows beyond its contents plus room for both scroll bars.
  setMaximumSize(whole + QSize(bar, bar));
  resize(size.boundedTo(room));
  // A tab number outside 0 to 8 shows the first tab.
  const int shown = tab >= 0 && tab < SSTab1->count() ? tab : 0;
  SSTab1->setCurrentIndex(shown);
  // Called directly because currentChanged is connected only after this, so the first tab's help
  // context is set here.
  SSTab1_Click(shown);
  connect(SSTab1, &QTabWidget::currentChanged, this, [this](int t) { SSTab1_Click(t); });
}

QWidget* frmToolkit::MakeSelectors() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* frameEU = new QGroupBox("EU Type");
  frameEU->setObjectName("frameEU");
  frameEU->setToolTip("Engineering Units Type");
  optEU = Options("optEU", 2);
  auto* eu = new QVBoxLayout(frameEU);
  optEU->button(0)->setText("English");
  optEU->button(1)->setText("Metric");
  for (auto* b : optEU->buttons()) eu->addWidget(b);
  layout->addWidget(frameEU);

  auto* frameMaterial = new QGroupBox("Material Type");
  frameMaterial->setObjectName("frameMaterial");
  frameMaterial->setToolTip("Material Type");
  optMaterial = Options("optMaterial", 5);
  auto* materials = new QVBoxLayout(frameMaterial);
  for (auto* b : optMaterial->buttons()) materials->addWidget(b);
  layout->addWidget(frameMaterial);

  cmdReCalc = new QPushButton("Calculate Value");
  cmdReCalc->setObjectName("cmdReCalc");
  cmdReCalc->setToolTip("Update Balance Toolkit Calculation");
  // No action of its own: taking the focus commits the box being edited.
  connect(cmdReCalc, &QPushButton::clicked, cmdReCalc, [this] { cmdReCalc->setFocus(); });
  layout->addWidget(cmdReCalc);
  layout->addStretch(1);

  // Units and material affect every calculator, so both recalculate kAllCalculators.
  connect(optEU, &QButtonGroup::idClicked, this,
          [this](int i) { Option_Click(optEU, &state_.ToolkitUnits, i, kAllCalculators); });
  connect(optMaterial, &QButtonGroup::idClicked, this, [this](int i) {
    Option_Click(optMaterial, &state_.ToolkitMaterial, i, kAllCalculators);
  });
  return column;
}

QWidget* frmToolkit::MakeTrialTab() {
  auto* grid = new QGridLayout;
  optTW = Options("optTW", 2);
  // The rotor and trial weight boxes are kept in txtTWwt so ApplyOption can enable the chosen one
  // and disable the other.
  txtTWwt[0] = Entry("txtTWwt_0", &state_.TrialRotorWeight, 0, 1000000, kTrialGroup);
  txtTWwt[1] = Entry("txtTWwt_1", &state_.TrialWeight, 0, 10000, kTrialGroup);
  lblTWr = Caption("lblTWr");
  lblTWrpm = Caption("lblTWrpm");
  grid->addWidget(optTW->button(0), 0, 0);
  grid->addWidget(txtTWwt[0], 0, 1);
  grid->addWidget(optTW->button(1), 1, 0);
  grid->addWidget(txtTWwt[1], 1, 1);
  grid->addWidget(lblTWr, 2, 0);
  grid->addWidget(Entry("txtTWr", &state_.TrialRadius, 0, 10000, kTrialGroup), 2, 1);
  grid->addWidget(lblTWrpm, 3, 0);
  grid->addWidget(Entry("txtTWrpm", &state_.TrialSpeed, 0, 100000, kTrialGroup), 3, 1);
  lblTW = Result("lblTW");
  grid->addWidget(lblTW, 4, 0, 1, 2);
  connect(optTW, &QButtonGroup::idClicked, this,
          [this](int i) { Option_Click(optTW, &state_.TrialMode, i, kTrialGroup); });
  return Page(CalculatorFrame("frameTW", "Trial Weight Mass and Force Calculations",
                              new ToolkitPicture(ToolkitPicture::Trial), grid));
}

QWidget* frmToolkit::MakeSplitTab() {
  auto* grid = new QGridLayout;
  OptSW = Options("OptSW", 2);
  OptSW->button(0)->setText("Spread Angle");
  OptSW->button(1)->setText("Even Weights (W1 = W2)");
  auto* modes = new QHBoxLayout;
  modes->addWidget(OptSW->button(0));
  modes->addWidget(OptSW->button(1));
  grid->addLayout(modes, 0, 0, 1, 2);
  lblSWwt = Caption("lblSWwt");
  lblSWa1 = Caption("lblSWa1");
  lblSWa2 = Caption("lblSWa2");
  lblSWbWt = Caption("lblSWbWt");
  lblSWeA1 = Caption("lblSWeA1");
  txtSWwt = Entry("txtSWwt", &state_.SplitEffectiveWeight, 0, 10000, kSplitGroup);
  // Angle entries pass true so ShowEntries formats them as degrees; closest angle is limited to
  // 180, spread to 179 and effective angle to 360.
  txtSWa1 = Entry("txtSWa1", &state_.SplitClosestAngle, 0, 180, kSplitGroup, true);
  txtSWa2 = Entry("txtSWa2", &state_.SplitSpreadAngle, 0, 179, kSplitGroup, true);
  txtSWbWt = Entry("txtSWbWt", &state_.SplitBalanceWeight, 0, 10000, kSplitGroup);
  txtSWeA1 = Entry("txtSWeA1", &state_.SplitEffectiveAngle, 0, 360, kSplitGroup, true);
  const std::pair<QLabel*, QLineEdit*> rows[] = {{lblSWwt, txtSWwt},
                                                 {lblSWa1, txtSWa1},
                                                 {lblSWa2, txtSWa2},
                                                 {lblSWbWt, txtSWbWt},
                                                 {lblSWeA1, txtSWeA1}};
  int r = 1;
  for (const auto& [caption, box] : rows) {
    grid->addWidget(caption, r, 0);
    grid->addWidget(box, r++, 1);
  }
  lblSW = Result("lblSW");
  grid->addWidget(lblSW, r, 0, 1, 2);
  // Handled here rather than by Option_Click: it recalculates only the split weights by calling
  // CalcSplitWeights directly, without a Loading check, as idClicked fires only on clicks.
  connect(OptSW, &QButtonGroup::idClicked, this, [this](int i) {
    state_.SplitMode = static_cast<Integer>(i);
    ApplyOption(OptSW, i);
    tk_.CalcSplitWeights();
    ShowResults();
  });
  return Page(CalculatorFrame("frameSW", "Split Weight Calculations",
                              new ToolkitPicture(ToolkitPicture::Split), grid));
}

QWidget* frmToolkit::MakeResolveTab() {
  // Eleven rows, the header and ten weights; the header row is 375 twips high and every later row
  // repeats the last height, 315 twips or 21 pixels.
  gridEWT = Grid("gridEWT", 11, {800, 1200, 1200}, {375, 315});
  gridEWT->item(0, 0)->setText("No.");
  gridEWT->item(0, 1)->setText("Weight");
  gridEWT->item(0, 2)->setText("Angle");
  for (int r = 1; r <= 10; ++r) gridEWT->item(r, 0)->setText(QString::number(r));
  FitGrid(gridEWT);
  txtEWT = new QLineEdit;
  txtEWT->setObjectName("txtEWT");
  ewtEditor_ = new GridCellEditor(
      gridEWT, txtEWT, 10, [this](int r, int c, const QString& t) { gridEWT_Commit(r, c, t); });
  auto* column = new QVBoxLayout;
  column->addWidget(gridEWT);
  lblEWT = Result("lblEWT");
  column->addWidget(lblEWT);
  return Page(CalculatorFrame("frameEWT", "Resolving Weights (Effective Weights) Calculation",
                              new ToolkitPicture(ToolkitPicture::Resolve), column));
}

QWidget* frmToolkit::MakeChordTab() {
  auto* grid = new QGridLayout;
  optCAA = Options("optCAA", 3);
  lblCAAr = Caption("lblCAAr");
  grid->addWidget(lblCAAr, 0, 0);
  grid->addWidget(Entry("txtCAAr", &state_.ChordRadius, 0, 10000, kChordGroup), 0, 1);
  txtCAA[0] = Entry("txtCAA_0", &state_.ChordValues[0], 0, 360, kChordGroup, true);
  txtCAA[1] = Entry("txtCAA_1", &state_.ChordValues[1], 0, 10000, kChordGroup);
  txtCAA[2] = Entry("txtCAA_2", &state_.ChordValues[2], 0, 10000, kChordGroup);
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(optCAA->button(i), i + 1, 0);
    grid->addWidget(txtCAA[i], i + 1, 1);
  }
  lblCAA = Result("lblCAA");
  grid->addWidget(lblCAA, 4, 0, 1, 2);
  connect(optCAA, &QButtonGroup::idClicked, this,
          [this](int i) { Option_Click(optCAA, &state_.ChordMode, i, kChordGroup); });
  return Page(CalculatorFrame("frameCAA", "Chord-Angle-Arc Calculations",
                              new ToolkitPicture(ToolkitPicture::Chord), grid));
}

QWidget* frmToolkit::MakeRunoutTab() {
  // The first and last rows are taller, the last holding its two-line caption.
  gridRO = Grid("gridRO", 4, {1800, 1200, 1200}, {615, 415, 415, 615});
  gridRO->item(0, 0)->setText("Vector Description");
  gridRO->item(0, 1)->setText("Amplitude");
  gridRO->item(0, 2)->setText("Phase");
  gridRO->item(1, 0)->setText("V1 - Uncompensated");
  gridRO->item(2, 0)->setText("V2 - Slow Roll");
  gridRO->item(3, 0)->setText("V3 - Compensated\n(V3 = V1 - V2)");
  FitGrid(gridRO);
  txtEdit = new QLineEdit;
  txtEdit->setObjectName("txtEdit");
  // The V3 row is the result: only rows 1 and 2 are edited.
  roEditor_ = new GridCellEditor(
      gridRO, txtEdit, 2, [this](int r, int c, const QString& t) { gridRO_Commit(r, c, t); });
  auto* column = new QVBoxLayout;
  column->addWidget(gridRO);
  return Page(CalculatorFrame("frameRO", "Vector Subtraction, Slow Roll Compensation",
                              new ToolkitPicture(ToolkitPicture::Runout), column));
}

QWidget* frmToolkit::MakeArcTab() {
  auto* grid = new QGridLayout;
  optArc = Options("optArc", 2);
  lblArcR = Caption("lblArcR");
  lblArcWt = Caption("lblArcWt");
  txtArcL = Entry("txtArcL", &state_.ArcLength, 0, 10000, kArcGroup);
  txtArcWtL = Entry("txtArcWtL", &state_.ArcWeightPerLength, 0, 10000, kArcGroup);
  grid->addWidget(lblArcR, 0, 0);
  grid->addWidget(Entry("txtArcR", &state_.ArcRadius, 0, 10000, kArcGroup), 0, 1);
  grid->addWidget(lblArcWt, 1, 0);
  grid->addWidget(Entry("txtArcWt", &state_.ArcWeight, 0, 10000, kArcGroup), 1, 1);
  grid->addWidget(optArc->button(0), 2, 0);
  grid->addWidget(txtArcL, 2, 1);
  grid->addWidget(optArc->button(1), 3, 0);
  grid->addWidget(txtArcWtL, 3, 1);
  lblARC = Result("lblARC");
  grid->addWidget(lblARC, 4, 0, 1, 2);
  // Arc mode chooses which of length and weight per length is entered; ApplyOption enables only
  // that box.
  connect(optArc, &QButtonGroup::idClicked, this,
          [this](int i) { Option_Click(optArc, &state_.ArcMode, i, kArcGroup); });
  return Page(CalculatorFrame("frameARC", "Arc Weight Calculations",
                              new ToolkitPicture(ToolkitPicture::Arc), grid));
}

QWidget* frmToolkit::MakeToleranceTab() {
  auto* grid = new QGridLayout;
  auto* gradeCaption = Caption("lblBalGrade");
  gradeCaption->setText("Balance Grade:");
  cmbBalGrade = new QComboBox;
  cmbBalGrade->setObjectName("cmbBalGrade");
  cmbBalGrade->setToolTip("Select the Balance Grade");
  lblUBTgrade = new QLabel;
  lblUBTgrade->setObjectName("lblUBTgrade");
  lblUBTgrade->setWordWrap(true);
  lblUBTgrade->setMinimumHeight(34);
  lblUBTgrade->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblUBTwt = Caption("lblUBTwt");
  lblUBTrpm = Caption("lblUBTrpm");
  grid->addWidget(gradeCaption, 0, 0);
  grid->addWidget(cmbBalGrade, 0, 1);
  grid->addWidget(lblUBTgrade, 1, 0, 1, 2);
  grid->addWidget(lblUBTwt, 2, 0);
  grid->addWidget(Entry("txtUBTwt", &state_.ToleranceRotorWeight, 0, 100000, kToleranceGroup), 2,
                  1);
  grid->addWidget(lblUBTrpm, 3, 0);
  grid->addWidget(Entry("txtUBTrpm", &state_.ToleranceSpeed, 0, 100000, kToleranceGroup), 3, 1);
  lblUBT = Result("lblUBT");
  grid->addWidget(lblUBT, 4, 0, 1, 2);
  // activated fires only on the user's choice, not on setCurrentIndex in Form_Load.
  connect(cmbBalGrade, &QComboBox::activated, this, [this](int i) { cmbBalGrade_Click(i); });
  return Page(CalculatorFrame("frameUBT", "Unbalance Tolerance Calculations",
                              new ToolkitPicture(ToolkitPicture::Tolerance), grid));
}

QWidget* frmToolkit::MakeStockTab() {
  optStock = Options("optStock", 2);
  optStock->button(0)->setText("Flat");
  optStock->button(1)->setText("Round");
  optFlat = Options("optFlat", 2);
  optRound = Options("optRound", 2);

  auto* flat = new QGridLayout;
  lblFlatW = Caption("lblFlatW");
  lblFlatH = Caption("lblFlatH");
  txtFlatL = Entry("txtFlatL", &state_.FlatLength, 0, 10000, kStockGroup);
  txtFlatWt = Entry("txtFlatWt", &state_.FlatWeight, 0, 10000, kStockGroup);
  flat->addWidget(lblFlatW, 0, 0);
  flat->addWidget(Entry("txtFlatW", &state_.FlatWidth, 0, 10000, kStockGroup), 0, 1);
  flat->addWidget(lblFlatH, 1, 0);
  flat->addWidget(Entry("txtFlatH", &state_.FlatHeight, 0, 10000, kStockGroup), 1, 1);
  flat->addWidget(optFlat->button(0), 2, 0);
  flat->addWidget(txtFlatL, 2, 1);
  flat->addWidget(optFlat->button(1), 3, 0);
  flat->addWidget(txtFlatWt, 3, 1);
  lblFlat = Result("lblFlat");
  flat->addWidget(lblFlat, 4, 0, 1, 2);
  flat->setRowStretch(5, 1);
  frameFlat = new QGroupBox;
  frameFlat->setObjectName("frameFlat");
  frameFlat->setToolTip("Flat Stock - Weight Calculations");
  frameFlat->setLayout(flat);

  auto* round = new QGridLayout;
  lblRoundD = Caption("lblRoundD");
  txtRoundL = Entry("txtRoundL", &state_.RoundLength, 0, 10000, kStockGroup);
  txtRoundWt = Entry("txtRoundWt", &state_.RoundWeight, 0, 10000, kStockGroup);
  round->addWidget(lblRoundD, 0, 0);
  round->addWidget(Entry("txtRoundD", &state_.RoundDiameter, 0, 10000, kStockGroup), 0, 1);
  round->addWidget(optRound->button(0), 1, 0);
  round->addWidget(txtRoundL, 1, 1);
  round->addWidget(optRound->button(1), 2, 0);
  round->addWidget(txtRoundWt, 2, 1);
  lblRound = Result("lblRound");
  round->addWidget(lblRound, 3, 0, 1, 2);
  round->setRowStretch(4, 1);
  frameRound = new QGroupBox;
  frameRound->setObjectName("frameRound");
  frameRound->setToolTip("Round Stock - Weight Calculations");
  frameRound->setLayout(round);

  imageStock[0] = new ToolkitPicture(ToolkitPicture::Flat);
  imageStock[0]->setObjectName("imageStock_0");
  imageStock[1] = new ToolkitPicture(ToolkitPicture::Round);
  imageStock[1]->setObjectName("imageStock_1");

  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  auto* shapes = new QHBoxLayout;
  shapes->addWidget(optStock->button(0));
  shapes->addWidget(optStock->button(1));
  shapes->addStretch(1);
  layout->addLayout(shapes, 0, 0, 1, 2);
  // The two pictures and the two frames share one place; the shape shows one.
  layout->addWidget(imageStock[0], 1, 0, Qt::AlignTop);
  layout->addWidget(imageStock[1], 1, 0, Qt::AlignTop);
  layout->addWidget(frameFlat, 1, 1);
  layout->addWidget(frameRound, 1, 1);
  layout->setColumnStretch(2, 1);

  // The stock shape shows one of the two frames and pictures; the flat and round modes each enable
  // one of their two boxes.
  connect(optStock, &QButtonGroup::idClicked, this,
          [this](int i) { Option_Click(optStock, &state_.ToolkitStockShape, i, kStockGroup); });
  connect(optFlat, &QButtonGroup::idClicked, this,
          [this](int i) { Option_Click(optFlat, &state_.FlatMode, i, kStockGroup); });
  connect(optRound, &QButtonGroup::idClicked, this,
          [this](int i) { Option_Click(optRound, &state_.RoundMode, i, kStockGroup); });
  return page;
}

QWidget* frmToolkit::MakeDrillTab() {
  auto* grid = new QGridLayout;
  optDB = Options("optDB", 2);
  lblDBdia = Caption("lblDBdia");
  txtDBwt = Entry("txtDBwt", &state_.DrillWeight, 0, 10000, kDrillGroup);
  txtDBlen = Entry("txtDBlen", &state_.DrillDepth, 0, 10000, kDrillGroup);
  grid->addWidget(lblDBdia, 0, 0);
  grid->addWidget(Entry("txtDBdia", &state_.DrillDiameter, 0, 10000, kDrillGroup), 0, 1);
  grid->addWidget(optDB->button(0), 1, 0);
  grid->addWidget(txtDBwt, 1, 1);
  grid->addWidget(optDB->button(1), 2, 0);
  grid->addWidget(txtDBlen, 2, 1);
  lblDB = Result("lblDB");
  grid->addWidget(lblDB, 3, 0, 1, 2);
  connect(optDB, &QButtonGroup::idClicked, this,
          [this](int i) { Option_Click(optDB, &state_.DrillMode, i, kDrillGroup); });
  return Page(CalculatorFrame("frameDB", "Drill Bit Weight Calculations",
                              new ToolkitPicture(ToolkitPicture::Drill), grid));
}

// Registers the box with its state field, the range the typed value is validated against, the
// group recalculated after a commit and whether it shows as an angle; ShowEntries fills the text
// later.
QLineEdit* frmToolkit::Entry(const char* name, Single* field, double min, double max, int group,
                             bool angle) {
  auto* box = new QLineEdit;
  box->setObjectName(name);
  box->setFixedWidth(100);
  box->setAlignment(Qt::AlignRight);
  // The window's application-wide filter sees the box's keys and focus; a
  // filter on the box as well would commit every entry twice.
  entries_.push_back({box, field, min, max, group, angle});
  return box;
}

QLabel* frmToolkit::Caption(const char* name) {
  auto* label = new QLabel;
  label->setObjectName(name);
  return label;
}

QLabel* frmToolkit::Result(const char* name) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, Qt::white);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setMinimumSize(340, 70);
  label->setMargin(6);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

// Button ids equal their index, 0 to count - 1, which is how the state fields and ApplyOption name
// a choice; the window owns the group, and the buttons get parents only when laid out.
QButtonGroup* frmToolkit::Options(const char* name, int count) {
  auto* group = new QButtonGroup(this);
  group->setObjectName(name);
  for (int i = 0; i < count; ++i) {
    auto* b = new QRadioButton;
    b->setObjectName(QString("%1_%2").arg(name).arg(i));
    group->addButton(b, i);
  }
  return group;
}

QTableWidget* frmToolkit::Grid(const char* name, int rows, const std::vector<int>& widthsTwips,
                               const std::vector<int>& heightsTwips) {
  auto* grid = new QTableWidget(rows, static_cast<int>(widthsTwips.size()));
  grid->setObjectName(name);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setMinimumSectionSize(1);
  // The grid never opens its own editor; GridCellEditor lays its text box over the cell instead.
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setWordWrap(true);
  QPalette palette = grid->palette();
  // Cells are white; the area past the last column shows the grid's grey.
  palette.setColor(QPalette::Base, QColor(200, 200, 200));
  grid->setPalette(palette);
  for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnWidth(c, Px(widthsTwips[c]));
  for (int r = 0; r < rows; ++r) {
    // Rows past the end of heightsTwips repeat its last height.
    const int h =
        Px(r < static_cast<int>(heightsTwips.size()) ? heightsTwips[r] : heightsTwips.back());
    grid->setRowHeight(r, h);
    for (int c = 0; c < grid->columnCount(); ++c) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                    : Qt::AlignRight | Qt::AlignVCenter);
      if (r == 0 || c == 0) {
        // The fixed header row and column: grey, never current.
        item->setFlags(Qt::NoItemFlags);
        item->setBackground(QColor(224, 224, 224));
        item->setForeground(Qt::black);
      } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setBackground(Qt::white);
      }
      grid->setItem(r, c, item);
    }
  }
  // The first editable cell starts current, so the cell editor opens there first.
  grid->setCurrentCell(1, 1);
  return grid;
}

// Captions join fixed text with the unit labels tk_ holds, so they are set after
// tk_.SetUnitLabels, as ApplyOption does for a unit change. The set helper writes text to a label
// or a button, whichever w is.
void frmToolkit::SetCaptions() {
  const auto& t = tk_;
  const auto set = [](QWidget* w, const std::string& text) {
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(Q(text));
    if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(Q(text));
  };
  set(optTW->button(0), "Rotor Weight" + t.WeightLabel);
  set(optTW->button(1), "Trial Weight" + t.SmallWeightLabel);
  set(lblTWr, "Radius" + t.LengthLabel);
  set(lblTWrpm, "Rotor Speed" + t.SpeedLabel);
  set(lblSWwt, "Effective Weight" + t.SmallWeightLabel);
  set(lblSWa1, "Closest Angle" + t.AngleLabel);
  set(lblSWa2, "Spread Angle" + t.AngleLabel);
  set(lblSWbWt, "Balance Weights: " + t.SmallWeightLabel);
  set(lblSWeA1, "Effective Angle" + t.AngleLabel);
  set(lblCAAr, "Radius" + t.LengthLabel);
  set(optCAA->button(0), "Angle" + t.AngleLabel);
  set(optCAA->button(1), "Chord" + t.LengthLabel);
  set(optCAA->button(2), "Arc" + t.LengthLabel);
  set(lblArcR, "Radius" + t.LengthLabel);
  set(lblArcWt, "Weight" + t.SmallWeightLabel);
  set(optArc->button(0), "Arc Length" + t.LengthLabel);
  set(optArc->button(1), "Weight / Length:");
  set(lblUBTwt, "Rotor Weight" + t.WeightLabel);
  set(lblUBTrpm, "Rotor Speed" + t.SpeedLabel);
  set(lblFlatW, "Width" + t.LengthLabel);
  set(lblFlatH, "Height" + t.LengthLabel);
  set(lblRoundD, "Diameter" + t.LengthLabel);
  for (QButtonGroup* g : {optFlat, optRound}) {
    set(g->button(0), "Length" + t.LengthLabel);
    set(g->button(1), "Weight" + t.SmallWeightLabel);
  }
  set(lblDBdia, "Diameter" + t.LengthLabel);
  set(optDB->button(0), "Weight" + t.SmallWeightLabel);
  set(optDB->button(1), "Depth" + t.LengthLabel);
}

void frmToolkit::ShowEntries() {
  // Angle entries use the degree pattern, all others the magnitude format.
  for (const auto& e : entries_) e.box->setText(e.angle ? Degrees(*e.field) : Magnitude(*e.field));
}

void frmToolkit::ShowResults() {
  lblTW->setText(Lines(tk_.TrialText));
  lblSW->setText(Lines(tk_.SplitText));
  lblEWT->setText(Lines(tk_.ResolvedText));
  lblCAA->setText(Lines(tk_.ChordText));
  lblARC->setText(Lines(tk_.ArcText));
  lblUBT->setText(Lines(tk_.ToleranceText));
  lblFlat->setText(Lines(tk_.FlatText));
  lblRound->setText(Lines(tk_.RoundText));
  lblDB->setText(Lines(tk_.DrillText));
}

// Only the effective weight and angle boxes are rewritten; the other split boxes keep their text.
void frmToolkit::ShowSplitInputs() {
  txtSWwt->setText(Magnitude(state_.SplitEffectiveWeight));
  txtSWeA1->setText(Degrees(state_.SplitEffectiveAngle));
}

void frmToolkit::ShowRunoutGrid() {
  gridRO->item(1, 1)->setText(Magnitude(state_.RunoutV1Amp));
  gridRO->item(1, 2)->setText(Degrees(state_.RunoutV1Phase));
  gridRO->item(2, 1)->setText(Magnitude(state_.RunoutV2Amp));
  gridRO->item(2, 2)->setText(Degrees(state_.RunoutV2Phase));
  // The V3 row shows the texts tk_ formats, not values read from state_.
  gridRO->item(3, 1)->setText(Q(tk_.RunoutAmpText));
  gridRO->item(3, 2)->setText(Q(tk_.RunoutPhaseText));
}

void frmToolkit::ShowResolveGrid() {
  for (int r = 1; r <= 10; ++r) {
    gridEWT->item(r, 1)->setText(Magnitude(state_.ResolveWeights[r - 1]));
    gridEWT->item(r, 2)->setText(Degrees(state_.ResolveAngles[r - 1]));
  }
}

void frmToolkit::Recalc(int group) {
  tk_.RecalcToolkit(group);
  // After the resolving or all-calculator group the split input boxes are refreshed; while loading
  // they are left to ShowEntries.
  if (!tk_.Loading && (group == kAllCalculators || group == kResolveGroup)) ShowSplitInputs();
  ShowResults();
}

void frmToolkit::EntryBox_LostFocus(const EntryBox& entry) {
  // A call made while one commit is running returns at once instead of committing again.
  if (committing_) return;
  committing_ = true;
  // Only typed text is read: the box shows the value rounded, and reading
  // that back would replace the value by its rounding.
  if (entry.box->isModified()) {
    tk_.ValidateEntry(entry.box->text().toStdString(), entry.min, entry.max, *entry.field);
    // setText also clears the modified flag, so a later focus loss without new typing reads
    // nothing back.
    entry.box->setText(Magnitude(*entry.field));
  }
  // Recalculates even when nothing was typed, so the group's results are refreshed on each focus
  // loss.
  Recalc(entry.group);
  committing_ = false;
}

// Enables or shows the controls that belong to the chosen index of group; groups not listed, such
// as optMaterial, change nothing here.
void frmToolkit::ApplyOption(QButtonGroup* group, int index) {
  const auto enable = [](QWidget* on, QWidget* off) {
    on->setEnabled(true);
    off->setEnabled(false);
  };
  if (group == optCAA) {
    for (int i = 0; i < 3; ++i) txtCAA[i]->setEnabled(i == index);
  } else if (group == optTW) {
    index == 0 ? enable(txtTWwt[0], txtTWwt[1]) : enable(txtTWwt[1], txtTWwt[0]);
  } else if (group == OptSW) {
    // Even weights show the balance weight and effective angle rows; spread angle shows the
    // closest and spread angle rows.
    const bool even = index == 1;
    for (QWidget* w : {static_cast<QWidget*>(lblSWbWt), static_cast<QWidget*>(txtSWbWt),
                       static_cast<QWidget*>(lblSWeA1), static_cast<QWidget*>(txtSWeA1)})
      w->setVisible(even);
    for (QWidget* w : {static_cast<QWidget*>(lblSWa1), static_cast<QWidget*>(txtSWa1),
                       static_cast<QWidget*>(lblSWa2), static_cast<QWidget*>(txtSWa2)})
      w->setVisible(!even);
  } else if (group == optDB) {
    index == 0 ? enable(txtDBwt, txtDBlen) : enable(txtDBlen, txtDBwt);
  } else if (group == optStock) {
    frameFlat->setVisible(index == 0);
    imageStock[0]->setVisible(index == 0);
    frameRound->setVisible(index != 0);
    imageStock[1]->setVisible(index != 0);
  } else if (group == optFlat) {
    index == 0 ? enable(txtFlatL, txtFlatWt) : enable(txtFlatWt, txtFlatL);
  } else if (group == optRound) {
    index == 0 ? enable(txtRoundL, txtRoundWt) : enable(txtRoundWt, txtRoundL);
  } else if (group == optArc) {
    index == 0 ? enable(txtArcL, txtArcWtL) : enable(txtArcWtL, txtArcL);
  } else if (group == optEU) {
    // Unit labels first, then the captions that read them.
    tk_.SetUnitLabels();
    SetCaptions();
  }
}

void frmToolkit::Option_Click(QButtonGroup* group, Integer* field, int index, int recalcGroup) {
  *field = static_cast<Integer>(index);
  // The index is stored before ApplyOption, and the recalculation waits until loading is over.
  ApplyOption(group, index);
  if (!tk_.Loading) Recalc(recalcGroup);
}

void frmToolkit::cmbBalGrade_Click(int index) {
  // An index outside GradeTable, such as -1, leaves the grade and its text untouched.
  if (index < 0 || index >= static_cast<int>(GradeTable.size())) return;
  state_.ToolkitGrade = static_cast<Integer>(index);
  lblUBTgrade->setText(GradeTable[index].classes);
  if (!tk_.Loading) Recalc(kToleranceGroup);
}

void frmToolkit::SSTab1_Click(int tab) {
  emit tabShown(tab);
  // The topic is kept as a property of the tab widget, read back by HelpContext.
  if (tab >= 0 && tab < static_cast<int>(kTabHelpContext.size()))
    SSTab1->setProperty("HelpContextID", kTabHelpContext[tab]);
}

int frmToolkit::HelpContext() const {
  // Before any tab has been shown the property is missing and converts to 0.
  return SSTab1->property("HelpContextID").toInt();
}

void frmToolkit::gridRO_Commit(int row, int column, const QString& text) {
  // Row 1 is V1 and any other row V2; column 1 is the amplitude and any other column the phase.
  Single& target = row == 1 ? (column == 1 ? state_.RunoutV1Amp : state_.RunoutV1Phase)
                            : (column == 1 ? state_.RunoutV2Amp : state_.RunoutV2Phase);
  // The cell is rewritten only when validation accepts the text; V3 is recalculated either way.
  if (tk_.ValidateGridEntry(text.toStdString(), column, target))
    gridRO->item(row, column)->setText(Magnitude(target));
  tk_.CalcRunout();
  gridRO->item(3, 1)->setText(Q(tk_.RunoutAmpText));
  gridRO->item(3, 2)->setText(Q(tk_.RunoutPhaseText));
}

void frmToolkit::gridEWT_Commit(int row, int column, const QString& text) {
  // Row 1 maps to index 0; this relies on the editor committing only rows 1 to 10, as its
  // lastEditableRow of 10 gives.
  Single& target = column == 1 ? state_.ResolveWeights[row - 1] : state_.ResolveAngles[row - 1];
  if (tk_.ValidateGridEntry(text.toStdString(), column, target))
    gridEWT->item(row, column)->setText(Magnitude(target));
  // The split calculator takes the new effective weight.
  Recalc(kResolveGroup);
  // The resolving group runs first so the split group recalculates with its result.
  Recalc(kSplitGroup);
}

bool frmToolkit::EditKeyCode(QTableWidget* grid, QLineEdit* editor, int key,
                             Qt::KeyboardModifiers shift) {
  return GridCellEditor::EditKeyCode(grid, editor, key, shift);
}

void frmToolkit::closeEvent(QCloseEvent* event) {
  // Values typed and not yet committed are kept, as leaving their cell or
  // box keeps them.
  roEditor_->CommitCellEdit();
  ewtEditor_->CommitCellEdit();
  // Only boxes with typed, uncommitted text are committed; the others already hold their state.
  for (const auto& e : entries_)
    if (e.box->isModified()) EntryBox_LostFocus(e);
  // Saved after the commits above, so the saved layout holds the committed values.
  SaveWindowLayoutOnClose(m_);
  emit toolkitClosed();
  event->accept();
}

bool frmToolkit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only a key pressed in a widget of this window opens help; F1 elsewhere in the application
    // passes on.
    if (key->key() == Qt::Key_F1 && widget && widget->window() == this) {
      help_->OpenHelp(HelpContext());
      return true;
    }
  }
  // The filter sees events of every object in the application; it acts only on registered entry
  // boxes and stops at the first match.
  for (const auto& e : entries_) {
    if (watched != e.box) continue;
    if (event->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(event)->key();
      if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        focusNextChild();  // Enter moves on, which commits the box
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Focus lost to another window or to a popup is not a commit, so switching windows while
      // typing leaves the box as it is.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        EntryBox_LostFocus(e);
    }
    break;
  }
  // Apart from F1 and Enter in an entry box, every event continues to its target.
  return QWidget::eventFilter(watched, event);
}

}  // namespace orvella
