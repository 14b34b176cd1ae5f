/*
 * A Qt dialog around a ConfigSession. The constructor builds two tabbed pages, Acquisition and
 * Input Channels, and each widget signal is forwarded to the session, after which the widgets that
 * depend on it are refreshed from the session's values. While filling_ is set, combo2_Click
 * ignores signals caused by programmatic updates; validating_ stops a second check from starting
 * while a refusal message is up. OK and Apply first commit any open cell editor, the overload text
 * and any typed averages, then call the session's Apply; Cancel closes without undoing earlier
 * applies. ShowConfigDialog runs the dialog modally and hands back the last tab and what was
 * applied.
 */
#include "config/ui/frmConfig.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

#include "model/Units.h"

namespace orvella {

namespace {

// A tab's page scrolls where the screen is smaller than the page (the
// channel table on a 1024 x 768 screen); elsewhere the dialog shows it whole.
class PageArea : public QScrollArea {
 public:
  // With widgetResizable the page grows to fill the area. sizeHint reports the page's own hint, so
  // the dialog asks for the whole page and scrolls only when the screen limits it.
  explicit PageArea(QWidget* page) {
    setWidget(page);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
  }
  QSize sizeHint() const override { return widget()->sizeHint(); }
};

// The room a window has on its screen, less the window manager's frame.
QSize RoomOnScreen(const QWidget* window) {
  const QScreen* screen = window->screen();
  // Without a screen, nothing limits the size.
  if (screen == nullptr) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  return screen->availableGeometry().size() - QSize(16, 48);
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The default argument makes a plain combo box; a caller can pass a subclass instead, as the
// averages box does.
QComboBox* NamedCombo(const char* name, QComboBox* c = new QComboBox) {
  c->setObjectName(name);
  c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return c;
}

// The editable averages box: Enter and leaving the box take its typed text.
// Leaving is reported after the box has passed the focus change on to its
// line edit, so the selection a refusal makes is not cleared behind it.
class AveragesBox : public QComboBox {
 public:
  std::function<void()> entered, left;

 protected:
  // Enter is consumed only when a handler is set; otherwise QComboBox handles the key as usual.
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && entered) {
      entered();
      return;
    }
    QComboBox::keyPressEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QComboBox::focusOutEvent(event);
    // A message box or the box's own list taking the focus is not leaving.
    const auto reason = event->reason();
    // Activation and popup reasons are skipped, so a message box or the drop-down list does not
    // count as leaving.
    if (left && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) left();
  }
};

}  // namespace

frmConfig::frmConfig(Project& m, ConfigHooks& hooks, QWidget* parent, int tab)
    : QDialog(parent), m_(m), hooks_(hooks), session_(m), tab_(tab) {
  setObjectName("frmConfig");
  setWindowTitle("Balance Configuration");
  setModal(true);

  menuBar_ = new QMenuBar(this);
  mnuEdit_ = menuBar_->addMenu("Edit..");
  mnuEdit_->setObjectName("mnuEdit");
  // The helper returns the action so Paste can be enabled and disabled later.
  const auto add = [this](const char* name, const char* text, void (frmConfig::*slot)()) {
    QAction* a = mnuEdit_->addAction(text, this, slot);
    a->setObjectName(name);
    return a;
  };
  add("mnuSetDefaults", "Set Defaults", &frmConfig::mnuSetDefaults_Click);
  add("mnuCopyChannel", "Copy Channel", &frmConfig::mnuCopyChannel_Click);
  mnuPasteChannel_ = add("mnuPasteChannel", "Paste Channel", &frmConfig::mnuPasteChannel_Click);
  add("mnuFillDown", "Fill Down", &frmConfig::mnuFillDown_Click);
  add("mnuFillUp", "Fill Up", &frmConfig::mnuFillUp_Click);

  SSTab1_ = new QTabWidget;
  SSTab1_->setObjectName("SSTab1");
  SSTab1_->addTab(new PageArea(BuildAcquisitionTab()), "Acquisition");
  SSTab1_->addTab(new PageArea(BuildChannelsTab()), "Input Channels");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  const char* captions[] = {"&OK", "&Apply"};
  for (int i = 0; i < 2; ++i) {
    cmdOK_[i] = new QPushButton(captions[i]);
    cmdOK_[i]->setObjectName(QString("cmdOK_%1").arg(i));
    // With autoDefault off, Enter never presses these buttons; keyPressEvent moves the focus
    // instead.
    cmdOK_[i]->setAutoDefault(false);
    connect(cmdOK_[i], &QPushButton::clicked, this, [this, i] { cmdOK_Click(i); });
    buttons->addWidget(cmdOK_[i]);
  }
  cmdCancel_ = new QPushButton("&Cancel");
  cmdCancel_->setObjectName("cmdCancel");
  cmdCancel_->setAutoDefault(false);
  connect(cmdCancel_, &QPushButton::clicked, this, &frmConfig::cmdCancel_Click);
  buttons->addWidget(cmdCancel_);

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menuBar_);
  layout->addWidget(SSTab1_);
  layout->addLayout(buttons);

  // Form_Load
  FillAcquisitionTab();
  SetupChannelGrid();
  // While acquisition runs, the rate, lines and FFT window boxes cannot be changed.
  if (m_.Run().AcquisitionOn()) {
    cmbBSize_->setEnabled(false);
    cmbAFreq_->setEnabled(false);
    combo2_[1]->setEnabled(false);
  }
  connect(SSTab1_, &QTabWidget::currentChanged, this, &frmConfig::SSTab1_Click);
  // Any tab value other than 1 opens the first tab. The explicit call covers tab 0, which is
  // already current and emits no change signal.
  const int shown = tab == 1 ? 1 : 0;
  SSTab1_->setCurrentIndex(shown);
  SSTab1_Click(shown);
  // As large as the pages where the screen has room; OK, Apply and Cancel
  // stay below the pages at any size.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QSize whole = sizeHint(), room = RoomOnScreen(this);
  // Where one dimension is cut, a scroll bar appears across the other, so that one grows by the
  // bar's width. With a whole size of 1100 x 700 and room of 1008 x 720, the result is 1008 x (700
  // + bar), still bounded by the room.
  QSize size = whole.boundedTo(room);
  if (size.width() < whole.width()) size.rheight() += bar;
  if (size.height() < whole.height()) size.rwidth() += bar;
  resize(size.boundedTo(room));
}

frmConfig::~frmConfig() {
  // The box may lose the focus while the dialog is taken down.
  auto* averages = static_cast<AveragesBox*>(combo2_[0]);
  averages->entered = nullptr;
  averages->left = nullptr;
}

QWidget* frmConfig::BuildAcquisitionTab() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);

  auto* frameHardware = new QGroupBox("Hardware");
  cmbHardware_ = NamedCombo("cmbHardware");
  // The box order follows HardwareListNames, so a box index is the Hardware value.
  for (const auto& name : HardwareListNames()) cmbHardware_->addItem(Q(name));
  (new QVBoxLayout(frameHardware))->addWidget(cmbHardware_);
  // activated fires only on a user choice, not on setCurrentIndex.
  connect(cmbHardware_, &QComboBox::activated, this, &frmConfig::cmbHardware_Click);

  auto* settings = new QGroupBox;
  auto* form = new QGridLayout(settings);
  cmbAFreq_ = NamedCombo("cmbAFreq");
  cmbBSize_ = NamedCombo("cmbBSize");
  auto* averages = new AveragesBox;
  combo2_[0] = NamedCombo("combo2_2", averages);
  combo2_[0]->setEditable(true);
  // NoInsert keeps the preset list fixed; typed values reach the session as text.
  combo2_[0]->setInsertPolicy(QComboBox::NoInsert);
  for (const char* n : {"1", "2", "5", "10", "20", "50"}) combo2_[0]->addItem(n);
  combo2_[1] = NamedCombo("combo2_3");
  for (const char* n : {"none", "hanning", "flat top", "blackman harris"}) combo2_[1]->addItem(n);
  cmbNPlanes_ = NamedCombo("cmbNPlanes");
  cmbIntEU_ = NamedCombo("cmbIntEU");
  for (const char* n : IntegrationUnitNames) cmbIntEU_->addItem(n);
  const std::pair<const char*, QComboBox*> rows[] = {
      {"Analysis Frequency (Hz):", cmbAFreq_}, {"Spectral Lines:", cmbBSize_},
      {"Number of Averages:", combo2_[0]},     {"FFT Window:", combo2_[1]},
      {"No. Balance Planes:", cmbNPlanes_},    {"Engineering  Units:", cmbIntEU_}};
  int r = 0;
  for (auto [caption, box] : rows) {
    form->addWidget(new QLabel(caption), r, 0, Qt::AlignRight);
    form->addWidget(box, r++, 1);
  }
  connect(cmbAFreq_, &QComboBox::activated, this, &frmConfig::cmbAFreq_Click);
  connect(cmbBSize_, &QComboBox::activated, this, &frmConfig::cmbBSize_Click);
  connect(combo2_[0], &QComboBox::activated, this, [this] { combo2_Click(2); });
  averages->entered = [this] { combo2_Click(2); };
  averages->left = [this] {
    // OK and Apply check the box themselves and Cancel drops it: leaving for
    // a button shows no message first.
    if (qobject_cast<QPushButton*>(QApplication::focusWidget()) == nullptr) combo2_Click(2);
  };
  connect(combo2_[1], &QComboBox::activated, this, [this] { combo2_Click(3); });
  connect(cmbNPlanes_, &QComboBox::activated, this, &frmConfig::cmbNPlanes_Click);
  connect(cmbIntEU_, &QComboBox::activated, this, &frmConfig::cmbIntEU_Click);

  auto* frameAVD = new QGroupBox("A - V - D Preferences");
  auto* avd = new QVBoxLayout(frameAVD);
  avd->addWidget(new QLabel("High Pass Display Filter (Hz) - Frequency Domain Integration"));
  // Row 0 holds fixed captions and row 1 the cutoff values. The cells cannot be edited directly; a
  // line edit is laid over the clicked cell instead.
  gridINT_ = new QTableWidget(2, 3);
  gridINT_->setObjectName("gridINT");
  gridINT_->horizontalHeader()->hide();
  gridINT_->verticalHeader()->hide();
  gridINT_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridINT_->setSelectionMode(QAbstractItemView::SingleSelection);
  gridINT_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gridINT_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const char* modes[] = {"None", "Single", "Double"};
  for (int c = 0; c < 3; ++c) {
    gridINT_->setColumnWidth(c, 80);
    auto* caption = new QTableWidgetItem(modes[c]);
    caption->setTextAlignment(Qt::AlignCenter);
    caption->setFlags(Qt::ItemIsEnabled);
    caption->setBackground(palette().button());
    gridINT_->setItem(0, c, caption);
    auto* value = new QTableWidgetItem;
    value->setTextAlignment(Qt::AlignCenter);
    gridINT_->setItem(1, c, value);
  }
  // The size fits exactly three 80-pixel columns and two rows, so no scroll bars can appear.
  gridINT_->setFixedSize(3 * 80 + 2 * gridINT_->frameWidth(),
                         2 * gridINT_->rowHeight(0) + 2 * gridINT_->frameWidth());
  avd->addWidget(gridINT_, 0, Qt::AlignHCenter);
  // As a child of the viewport the editor is placed over cells in viewport coordinates; its events
  // go through the dialog's eventFilter.
  txtINT_ = new QLineEdit(gridINT_->viewport());
  txtINT_->setObjectName("txtINT");
  txtINT_->hide();
  txtINT_->installEventFilter(this);
  connect(gridINT_, &QTableWidget::cellClicked, this, [this](int row, int column) {
    // Only the value row opens the editor.
    if (row == 1) gridINT_Click(column);
  });

  frameHPF_ = new QGroupBox("High Pass AC Coupling Filter");
  hpfGroup_ = new QButtonGroup(this);
  auto* hpf = new QHBoxLayout(frameHPF_);
  const char* corners[] = {"0.1 Hz", "1.0 Hz"};
  for (int i = 0; i < 2; ++i) {
    optHPF_[i] = new QRadioButton(corners[i]);
    optHPF_[i]->setObjectName(QString("optHPF_%1").arg(i));
    // The button ids 0 and 1 are passed as the HighPassOption value.
    hpfGroup_->addButton(optHPF_[i], i);
    hpf->addWidget(optHPF_[i]);
  }
  hpf->addStretch();
  connect(hpfGroup_, &QButtonGroup::idClicked, this, &frmConfig::optHPF_Click);

  frameOverload_ = new QGroupBox("Overload Detection");
  auto* overload = new QHBoxLayout(frameOverload_);
  chkOverload_ = new QCheckBox("Enabled");
  chkOverload_->setObjectName("chkOverload");
  txtOverload_ = new QLineEdit;
  txtOverload_->setObjectName("txtOverload");
  txtOverload_->setToolTip("Overload Level Pecentage");
  txtOverload_->setMaximumWidth(70);
  txtOverload_->setAlignment(Qt::AlignRight);
  txtOverload_->installEventFilter(this);
  overload->addWidget(chkOverload_);
  overload->addWidget(txtOverload_);
  overload->addWidget(new QLabel("%"));
  overload->addStretch();
  connect(chkOverload_, &QCheckBox::clicked, this, &frmConfig::chkOverload_Click);

  lblFRange_ = new QLabel;
  lblFRange_->setObjectName("lblFRange");
  // A fixed-width font keeps the padded labels of the derived text aligned.
  lblFRange_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lblFRange_->setFrameShape(QFrame::StyledPanel);
  lblFRange_->setMargin(6);
  lblFRange_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  grid->addWidget(frameHardware, 0, 0);
  grid->addWidget(settings, 1, 0, 3, 1);
  grid->addWidget(frameAVD, 0, 1, 2, 1);
  grid->addWidget(frameHPF_, 2, 1);
  grid->addWidget(frameOverload_, 3, 1);
  grid->addWidget(lblFRange_, 4, 0, 1, 2);
  grid->setRowStretch(5, 1);
  return page;
}

void frmConfig::FillAcquisitionTab() {
  filling_ = true;
  const auto& a = session_.Analyzer;
  // An index of -1 leaves no entry selected, so the placeholder text explains a hardware the list
  // does not offer.
  cmbHardware_->setCurrentIndex(session_.HardwareIndex());
  cmbHardware_->setPlaceholderText(Q(session_.HardwareText()));
  FillFrequencyList();
  FillLinesList();
  combo2_[0]->setEditText(QString::number(a.Averages));
  // An FFTWindow outside 0 to 3 shows no selection.
  combo2_[1]->setCurrentIndex(a.FFTWindow >= 0 && a.FFTWindow <= 3 ? a.FFTWindow : -1);
  cmbIntEU_->setCurrentIndex(a.UnitsSystem);
  FillPlanesList();
  // Any non-zero HighPassOption checks the second button.
  optHPF_[a.HighPassOption == 0 ? 0 : 1]->setChecked(true);
  chkOverload_->setChecked(a.OverloadOn == 1);
  txtOverload_->setEnabled(a.OverloadOn == 1);
  txtOverload_->setText(Q(session_.OverloadText()));
  RefreshCutoffs();
  ShowHardwareFrames();
  RefreshDerived();
  filling_ = false;
}

void frmConfig::FillFrequencyList() {
  cmbAFreq_->clear();
  for (double hz : session_.FrequencyList()) cmbAFreq_->addItem(QString::number(hz, 'f', 0));
  // SelectFrequency also snaps the stored rate to the chosen entry.
  cmbAFreq_->setCurrentIndex(session_.SelectFrequency());
}

void frmConfig::FillLinesList() {
  cmbBSize_->clear();
  for (int lines : session_.LinesList()) cmbBSize_->addItem(QString::number(lines));
  cmbBSize_->setCurrentIndex(session_.SelectLines());
}

void frmConfig::FillPlanesList() {
  cmbNPlanes_->clear();
  for (const auto& n : session_.PlanesList()) cmbNPlanes_->addItem(Q(n));
  cmbNPlanes_->setCurrentIndex(session_.PlanesIndex());
}

void frmConfig::RefreshDerived() {
  lblFRange_->setText(Q(session_.DerivedText()));
}

void frmConfig::RefreshCutoffs() {
  for (int c = 0; c < 3; ++c) gridINT_->item(1, c)->setText(Q(session_.CutoffText(c)));
}

void frmConfig::ShowHardwareFrames() {
  const bool visible = session_.HardwareFramesVisible();
  frameHPF_->setVisible(visible);
  frameOverload_->setVisible(visible);
}

void frmConfig::cmbHardware_Click(int index) {
  // Index -1 (nothing chosen) is ignored.
  if (index < 0) return;
  session_.cmbHardware_Click(index);
  filling_ = true;
  cmbHardware_->setCurrentIndex(index);
  optHPF_[session_.Analyzer.HighPassOption == 0 ? 0 : 1]->setChecked(true);
  FillFrequencyList();
  FillLinesList();
  ShowHardwareFrames();
  RefreshDerived();
  filling_ = false;
  // The channel grid is rebuilt after filling_ is cleared; its columns and ranges depend on the
  // hardware.
  SetupChannelGrid();
}

void frmConfig::cmbAFreq_Click(int index) {
  const auto list = session_.FrequencyList();
  // The index is looked up in a list rebuilt from the current profile, and anything outside it is
  // ignored.
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  session_.cmbAFreq_Click(list[index]);
  // This matches the session's own re-snap, so the box shows the new lines entry.
  if (session_.Profile().LinesFollowRate()) FillLinesList();
  RefreshDerived();
}

void frmConfig::cmbBSize_Click(int index) {
  const auto list = session_.LinesList();
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  session_.cmbBSize_Click(list[index]);
  RefreshDerived();
}

void frmConfig::combo2_Click(int index) {
  if (filling_ || validating_) return;
  if (index == 2) {
    // A message box shown during the check can move the focus and call back in; validating_ makes
    // that nested call return at once.
    validating_ = true;
    const bool ok = session_.SetAverages(combo2_[0]->currentText().toStdString());
    validating_ = false;
    if (!ok) {
      combo2_[0]->setFocus();
      combo2_[0]->lineEdit()->selectAll();
      return;
    }
    // The box is rewritten with the stored value, so "2.6" shows as 3.
    combo2_[0]->setEditText(QString::number(session_.Analyzer.Averages));
  } else if (index == 3) {
    session_.SetWindow(combo2_[1]->currentIndex());
  }
  RefreshDerived();
}

bool frmConfig::AveragesTaken() const {
  // The comparison is on text, so "05" against 5 counts as not taken, and OK checks it again.
  return combo2_[0]->currentText() == QString::number(session_.Analyzer.Averages);
}

void frmConfig::cmbNPlanes_Click(int index) {
  session_.cmbNPlanes_Click(index);
}

void frmConfig::cmbIntEU_Click(int index) {
  session_.cmbIntEU_Click(index);
}

void frmConfig::optHPF_Click(int index) {
  session_.optHPF_Click(index);
}

void frmConfig::chkOverload_Click() {
  session_.chkOverload_Click(chkOverload_->isChecked());
  txtOverload_->setEnabled(session_.Analyzer.OverloadOn == 1);
}

bool frmConfig::txtOverload_LostFocus() {
  // A nested call while a check is running reports success so it does not block.
  if (validating_) return true;
  validating_ = true;
  const bool ok = session_.CommitOverload(txtOverload_->text().toStdString());
  validating_ = false;
  if (ok) {
    txtOverload_->setText(Q(session_.OverloadText()));
  } else {
    // On a refusal the focus stays in the box with its text selected for retyping.
    txtOverload_->setFocus();
    txtOverload_->selectAll();
  }
  return ok;
}

void frmConfig::gridINT_Click(int column) {
  // Any open editor is committed first, so only one overlay is active at a time.
  CommitEditor();
  editing_ = Editing::Cutoff;
  editRow_ = 1, editColumn_ = column;
  txtINT_->setText(gridINT_->item(1, column)->text());
  ShowEditorOver(txtINT_, gridINT_, 1, column);
}

void frmConfig::txtINT_LostFocus() {
  session_.CommitCutoff(editColumn_, txtINT_->text().toStdString());
  // The session drops refused values, and rewriting all three cells from it removes the refused
  // text.
  RefreshCutoffs();
}

void frmConfig::SSTab1_Click(int tab) {
  CommitEditor();
  tab_ = tab;
  // The Edit menu works only on the channel tab; Paste is enabled once a channel has been copied.
  mnuEdit_->setEnabled(tab == 1);
  if (tab == 1) mnuPasteChannel_->setEnabled(session_.CanPaste());
  // The channel tab can change the response count, so the planes list is rebuilt on returning.
  if (tab == 0) FillPlanesList();
}

void frmConfig::cmdOK_Click(int index) {
  CommitEditor();
  // The overload text is checked only while it has the focus; a refusal stops OK and Apply.
  if (txtOverload_->hasFocus() && !txtOverload_LostFocus()) return;
  // A typed number of averages not yet taken is checked now.
  if (!AveragesTaken()) {
    combo2_Click(2);
    // Still not taken means the value was refused and its message shown.
    if (!AveragesTaken()) return;
  }
  if (!session_.Apply(hooks_)) return;
  // Apply may have clamped PlaneCount, so the list is refilled.
  FillPlanesList();
  // Index 0 is OK and closes the dialog; Apply leaves it open.
  if (index == 0) accept();
}

void frmConfig::cmdCancel_Click() {
  CancelEditor();
  // A configuration applied before Cancel stands: the main window must
  // still rebuild for it (Change() keeps it).
  reject();
}

void frmConfig::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    hooks_.OpenHelp(2);
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    cmdCancel_Click();
    return;
  }
  // Enter in a box is not the OK button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter moves the focus on instead of closing the dialog.
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Comma and period map to DecimalPoint only from the keypad; from the main keyboard they return
// None.
frmConfig::EditKey frmConfig::EditKeyCode(int key, Qt::KeyboardModifiers modifiers) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      return EditKey::Commit;
    case Qt::Key_Escape:
      return EditKey::Cancel;
    case Qt::Key_Up:
      return EditKey::CommitUp;
    case Qt::Key_Down:
      return EditKey::CommitDown;
    case Qt::Key_Comma:
    case Qt::Key_Period:
      return modifiers & Qt::KeypadModifier ? EditKey::DecimalPoint : EditKey::None;
    default:
      return EditKey::None;
  }
}

std::optional<ConfigChange> frmConfig::Change() const {
  return session_.Applied();
}

std::optional<ConfigChange> ShowConfigDialog(Project& m, ConfigHooks& hooks, QWidget* owner,
                                             int& tab) {
  frmConfig dialog(m, hooks, owner, tab);
  dialog.exec();
  // The tab is handed back so the caller can reopen the dialog on the same page.
  tab = dialog.Tab();
  return dialog.Change();
}

}  // namespace orvella
