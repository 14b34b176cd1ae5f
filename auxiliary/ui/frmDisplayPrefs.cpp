/*
 * Builds the Display Preferences dialog in code and ties each control to a working-copy editor.
 * Build creates the widgets and connects their clicks to the public handlers, then Form_Load fills
 * them from the editor's Working record. The colour, option and name handlers change only the
 * editor and the button faces. cmdOK_Click hands the editor to the project with Accept, reports a
 * failed write and signals the main window. Colours come through chooser_, so tests can supply
 * them without a modal dialog.
 */
#include "auxiliary/ui/frmDisplayPrefs.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "auxiliary/ui/WindowPlacement.h"
#include "model/ProjectFiles.h"

namespace orvella {

using namespace auxiliary;

namespace {

// QColorDialog::getColor returns an invalid QColor when the user cancels, which is the "cancelled"
// signal the click handlers test for.
QColor DefaultChooser(QWidget* parent) {
  // Not preset to the button's colour.
  return QColorDialog::getColor(Qt::white, parent, "Color");
}

// Every button of the dialog is made here, so no button becomes default on focus. Together with
// the name field's Enter filter, Enter then never closes the dialog.
QPushButton* Button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setAutoDefault(false);  // Enter never presses a button by itself
  return b;
}

}  // namespace

// An empty chooser falls back to the real colour dialog. editor_ is built from the project's
// DisplayPrefs before Build and Form_Load run, and Form_Load reads it, so it must exist first.
frmDisplayPrefs::frmDisplayPrefs(Project& m, QWidget* mainWindow, ColourChooser chooser)
    : QDialog(mainWindow),
      m_(m),
      chooser_(chooser ? std::move(chooser) : ColourChooser(DefaultChooser)),
      editor_(m.DisplayPrefs) {
  setObjectName("frmDisplayPrefs");
  setWindowTitle("Display Preferences");
  Build();
  Form_Load(mainWindow);
}

void frmDisplayPrefs::Build() {
  auto* frameFreq = new QGroupBox("Frequency Axis", this);
  frameFreq->setObjectName("frameFreq");
  frameFreq->setToolTip("Select the desired Frequency Axis format.");
  auto* freqLayout = new QVBoxLayout(frameFreq);
  const char* freqNames[] = {"Hz", "CPM", "Orders"};
  // Each lambda captures its own k, so the radios report 0, 1, 2, the same values Form_Load reads
  // from FrequencyUnits.
  for (int k = 0; k < 3; ++k) {
    optFreq_[k] = new QRadioButton(freqNames[k], frameFreq);
    freqLayout->addWidget(optFreq_[k]);
    connect(optFreq_[k], &QRadioButton::clicked, this, [this, k] { optFreq_Click(k); });
  }

  auto* frameReport = new QGroupBox("Report Format", this);
  frameReport->setObjectName("frameReport");
  frameReport->setToolTip(
      "Select the desired Report Format.  The application must be installed on your computer.");
  auto* reportLayout = new QVBoxLayout(frameReport);
  const char* reportNames[] = {"NotePad", "MS Word", "MS Excel"};
  for (int k = 0; k < 3; ++k) {
    optReport_[k] = new QRadioButton(reportNames[k], frameReport);
    reportLayout->addWidget(optReport_[k]);
    connect(optReport_[k], &QRadioButton::clicked, this, [this, k] { optReport_Click(k); });
  }

  auto* frameTraceColor = new QGroupBox("Trace Colors", this);
  frameTraceColor->setObjectName("frameTraceColor");
  auto* traceLayout = new QGridLayout(frameTraceColor);
  // Trace buttons are numbered 1..8 on screen and in the handler, but sit at i - 1 in the array.
  // They fill a 2 x 4 grid: button 5 lands at row 1, column 0.
  for (int i = 1; i <= 8; ++i) {
    cmdTrace_[i - 1] = Button(QString::number(i), frameTraceColor);
    cmdTrace_[i - 1]->setFixedSize(36, 28);
    traceLayout->addWidget(cmdTrace_[i - 1], (i - 1) / 4, (i - 1) % 4);
    connect(cmdTrace_[i - 1], &QPushButton::clicked, this, [this, i] { cmdTrace_Click(i); });
  }

  auto* framePlotBack = new QGroupBox("Plot Background Colors", this);
  framePlotBack->setObjectName("framePlotBack");
  auto* backLayout = new QGridLayout(framePlotBack);
  const char* backNames[] = {"Border", "Background", "Grid", "Frame"};
  const char* backTips[] = {"Plot Border Color", "Plot Background Color", "Plot Grid Color",
                            "Window Frame Color"};
  // Index k (0..3) is shared by the button array, the handler and editor_.PlotColor(k), and fills
  // a 2 x 2 grid: k = 3 goes to row 1, column 1.
  for (int k = 0; k < 4; ++k) {
    cmdPlotBack_[k] = Button(backNames[k], framePlotBack);
    cmdPlotBack_[k]->setToolTip(backTips[k]);
    cmdPlotBack_[k]->setMinimumWidth(90);
    backLayout->addWidget(cmdPlotBack_[k], k / 2, k % 2);
    connect(cmdPlotBack_[k], &QPushButton::clicked, this, [this, k] { cmdPlotBack_Click(k); });
  }

  auto* frameMisc = new QGroupBox("Machine Information", this);
  frameMisc->setObjectName("frameMisc");
  auto* miscLayout = new QHBoxLayout(frameMisc);
  auto* lblMachName = new QLabel("Name:", frameMisc);
  txtMachName_ = new QLineEdit(frameMisc);
  txtMachName_->setObjectName("txtMachName");
  lblMachName->setBuddy(txtMachName_);
  miscLayout->addWidget(lblMachName);
  miscLayout->addWidget(txtMachName_);
  txtMachName_->installEventFilter(this);
  // Every keystroke goes straight to the working copy. The setText in Form_Load also fires this
  // when the name is not empty, storing the trimmed name back.
  connect(txtMachName_, &QLineEdit::textChanged, this,
          [this](const QString& text) { editor_.SetMachineName(text.toStdString()); });

  cmdOK_[0] = Button("&OK", this);
  cmdOK_[1] = Button("&Apply", this);
  cmdCancel_ = Button("&Cancel", this);
  connect(cmdOK_[0], &QPushButton::clicked, this, [this] { cmdOK_Click(0); });
  connect(cmdOK_[1], &QPushButton::clicked, this, [this] { cmdOK_Click(1); });
  connect(cmdCancel_, &QPushButton::clicked, this, &frmDisplayPrefs::cmdCancel_Click);

  auto* grid = new QGridLayout(this);
  grid->addWidget(frameFreq, 0, 0);
  grid->addWidget(frameTraceColor, 0, 1);
  grid->addWidget(frameReport, 1, 0);
  grid->addWidget(framePlotBack, 1, 1);
  grid->addWidget(frameMisc, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK_[0]);
  buttons->addWidget(cmdOK_[1]);
  buttons->addWidget(cmdCancel_);
  grid->addLayout(buttons, 3, 0, 1, 2);
}

void frmDisplayPrefs::Form_Load(QWidget* mainWindow) {
  if (mainWindow != nullptr) {
    const QPoint main = mainWindow->frameGeometry().topLeft();
    // The dialog opens 315 twips right of and below the main window's frame corner. Without a main
    // window it keeps Qt's default position.
    move(main + QPoint(PixelsOfTwips(315), PixelsOfTwips(315)));
  }
  const DisplayPrefsRecord& w = editor_.Working();
  txtMachName_->setText(QString::fromStdString(w.MachineName.trimmed()));
  // A stored value outside 0..2 leaves every radio unchecked rather than indexing past the array.
  if (w.FrequencyUnits >= 0 && w.FrequencyUnits <= 2) optFreq_[w.FrequencyUnits]->setChecked(true);
  if (w.ReportViewer >= 0 && w.ReportViewer <= 2) optReport_[w.ReportViewer]->setChecked(true);
  // TraceColor is read at 1..8 here, matching the 1-based numbers passed to SetTraceColor.
  for (int i = 1; i <= 8; ++i) SetFace(cmdTrace_[i - 1], w.TraceColor[i]);
  for (int k = 0; k < 4; ++k) SetFace(cmdPlotBack_[k], editor_.PlotColor(k));
}

void frmDisplayPrefs::SetFace(QPushButton* button, Long stored) {
  const QColor face = ColourOf(stored);
  // The mask keeps only the 24 RGB bits: opaque white 0xFFFFFFFF becomes 0xFFFFFF before
  // CaptionRgbOn picks a readable caption colour.
  const QColor text = QColor::fromRgb(CaptionRgbOn(face.rgb() & 0xFFFFFF));
  button->setStyleSheet(QString("QPushButton { background-color: %1; color: %2; border: 1px solid "
                                "#808080; padding: 3px 6px; }")
                            .arg(face.name(), text.name()));
}

// A cancelled chooser changes nothing. Otherwise the face shows the colour at once, but only the
// working copy holds it until OK or Apply.
void frmDisplayPrefs::cmdTrace_Click(int index) {
  const QColor chosen = chooser_(this);
  if (!chosen.isValid()) return;
  SetFace(cmdTrace_[index - 1], StoredColourOf(chosen));
  editor_.SetTraceColor(index, StoredColourOf(chosen));
}

void frmDisplayPrefs::cmdPlotBack_Click(int index) {
  const QColor chosen = chooser_(this);
  if (!chosen.isValid()) return;
  SetFace(cmdPlotBack_[index], StoredColourOf(chosen));
  editor_.SetPlotColor(index, StoredColourOf(chosen));
}

void frmDisplayPrefs::optFreq_Click(int index) {
  // setChecked is needed because menu and test callers reach this without a real click on the
  // radio.
  optFreq_[index]->setChecked(true);
  editor_.SetFrequencyUnits(index);
}

void frmDisplayPrefs::optReport_Click(int index) {
  optReport_[index]->setChecked(true);
  editor_.SetReportViewer(index);
}

void frmDisplayPrefs::cmdOK_Click(int index) {
  cmdOK_[index]->setFocus();
  // Whatever Accept reports, applied_ is set and Refresh_DPrefs is emitted. Index 0 (OK) then
  // closes the dialog, index 1 (Apply) keeps it open.
  if (!editor_.Accept(m_))
    m_.ui().ShowMessage("Error Writing Display Preference File\n" + m_.ProjectPath + ".dpref",
                        MessageIcon::Exclamation);
  applied_ = true;
  emit Refresh_DPrefs();
  if (index == 0) accept();
}

void frmDisplayPrefs::cmdCancel_Click() {
  reject();
}

bool frmDisplayPrefs::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtMachName_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();  // as a Tab would; the window stays open
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmDisplayPrefs::keyPressEvent(QKeyEvent* event) {
  // F1 is consumed and sent as help item 2. Other keys, such as Escape, keep QDialog's handling.
  if (event->key() == Qt::Key_F1) {
    emit helpRequested(2);
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace orvella
