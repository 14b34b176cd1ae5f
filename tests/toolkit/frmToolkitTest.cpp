// The toolkit window driven through its controls: values typed into the
// entry boxes and the grids, option groups, the load-range repair when it
// opens, F1, and the window layout written when it closes.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <memory>

#include "model/ProjectFiles.h"
#include "model/Records.h"
#include "model/Units.h"
#include "tests/support/TestSupport.h"
#include "toolkit/core/ToolkitFields.h"
#include "toolkit/ui/HelpLauncher.h"
#include "toolkit/ui/frmToolkit.h"

using namespace orvella;

namespace {

// Keeps every help context the window asks for, in order, and opens nothing, so the F1 test can
// compare the exact sequence of requests.
class RecordingHelp : public HelpLauncher {
 public:
  void OpenHelp(int helpContext) override { requests.push_back(helpContext); }
  std::vector<int> requests;
};

// Types text into whichever widget has the focus, as a user would.
void Type(const QString& text) {
  // Keys go to whatever widget has the focus at each keystroke, so callers set the focus first. If
  // an editor opens on the first key, the later keys reach that editor. toLatin1 is enough because
  // every string typed here is digits and a point.
  for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

void Press(Qt::Key key) {
  QTest::keyClick(QApplication::focusWidget(), key);
}

}  // namespace

// Qt Test runs each private slot as a test on one instance, with init before and cleanup after
// each. Fields therefore persist between tests unless init resets them.
class frmToolkitTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Collects the message boxes and status lines the project reports. Most tests finish by
  // requiring that no message box appeared.
  RecordingOperator ui_;
  // File store the tests can make refuse writes; the close tests read the layout file back through
  // it with ReadAll.
  test::RefusingFileStore files_;
  FixedClock clock_{LocalTime{DateFromParts(2024, 5, 6, 7, 8, 9), 0}};
  RecordingHelp help_;
  // The window holds a reference to *m_. Members are destroyed in reverse order, so w_ goes before
  // m_, and cleanup also resets w_ before init replaces m_.
  std::unique_ptr<Project> m_;
  std::unique_ptr<frmToolkit> w_;
  // Passed to each new window, so a reopened window starts on the tab shown last.
  int lastTab_ = 0;  // the tab the window told its owner last

  // Opens the window on the model's current toolkit block.
  frmToolkit& Open() {
    // Assigning w_ builds the new window first and then destroys any earlier one, so Open can be
    // called again within a test to rerun the load-time repair.
    w_ = std::make_unique<frmToolkit>(*m_, &help_, nullptr, lastTab_);
    // The connection lives only as long as this window, so each Open connects its own window.
    connect(w_.get(), &frmToolkit::tabShown, this, [this](int tab) { lastTab_ = tab; });
    w_->show();
    w_->activateWindow();
    // Key events only reach a window that is active. A failed wait only warns; the checks that
    // follow then fail on their own.
    if (!QTest::qWaitForWindowActive(w_.get())) qWarning("window not active");
    return *w_;
  }
  template <typename T>
  T* Find(const char* name) {
    // findChild searches all descendants by object name. qFatal stops the run at a renamed control
    // instead of dereferencing null.
    T* widget = w_->findChild<T*>(name);
    if (!widget) qFatal("no control %s", name);
    return widget;
  }
  QString Text(const char* label) { return Find<QLabel>(label)->text(); }
  QString BoxText(const char* box) { return Find<QLineEdit>(box)->text(); }
  // Types into an entry box and leaves it with Enter.
  void Enter(const char* box, const QString& text) {
    // selectAll makes the typed text replace the old value rather than being inserted into it.
    // Return is what commits and validates the entry.
    QLineEdit* edit = Find<QLineEdit>(box);
    edit->setFocus();
    edit->selectAll();
    Type(text);
    Press(Qt::Key_Return);
  }
  // click() toggles the radio button and emits its signals as a mouse click would.
  void Click(const char* option) { Find<QRadioButton>(option)->click(); }
  // Types into a grid cell through its in-place editor and leaves with Enter.
  void EnterCell(const char* grid, int row, int column, const QString& text) {
    // No editor is opened here: the first typed key on the current cell opens the grid's in-place
    // editor (txtEdit), and Return commits it.
    auto* g = Find<QTableWidget>(grid);
    g->setFocus();
    g->setCurrentCell(row, column);
    Type(text);
    Press(Qt::Key_Return);
  }

 private slots:
  // Resets all shared state and builds a fresh model, so nothing typed or refused in an earlier
  // test carries over.
  void init() {
    lastTab_ = 0;
    ui_.messages.clear();
    ui_.status.clear();
    files_.Refuse({}, 0);
    help_.requests.clear();
    m_ = std::make_unique<Project>(ui_, files_, clock_, dir_.path().toStdString());
    // The layout file is this path plus ".pset", as the close tests read it.
    m_->ProjectPath = dir_.filePath("machine").toStdString();
  }
  void cleanup() { w_.reset(); }

  // A value-initialised block must come out repaired on opening. The expected results are the 40.0
  // grade, the first option of every group, and the default speeds and radius, all without any
  // message box.
  void zeroedBlockOpensWithLoadDefaults() {
    m_->WindowLayout.Toolkit = ToolkitState{};
    Open();
    QCOMPARE(Find<QComboBox>("cmbBalGrade")->currentText(), QString("40.0"));
    QCOMPARE(Text("lblUBTgrade"), QString("Car Wheels and Rims"));
    for (const char* option : {"optEU_0", "optMaterial_0", "optTW_0", "OptSW_0", "optCAA_0",
                               "optArc_0", "optStock_0", "optFlat_0", "optRound_0", "optDB_0"})
      QVERIFY2(Find<QRadioButton>(option)->isChecked(), option);
    QCOMPARE(BoxText("txtSWa2"), QString("030"));
    QCOMPARE(BoxText("txtUBTrpm"), QString("3600."));
    QCOMPARE(BoxText("txtCAAr"), QString("1.000"));
    QCOMPARE(BoxText("txtCAA_0"), QString("000"));  // inclusive bound: 0 stays
    auto* ro = Find<QTableWidget>("gridRO");
    QCOMPARE(ro->item(1, 1)->text(), QString(" 0.00"));
    QCOMPARE(ro->item(2, 2)->text(), QString("000"));
    QCOMPARE(ro->item(3, 0)->text(), QString("V3 - Compensated\n(V3 = V1 - V2)"));
    QCOMPARE(Text("lblUBT"), QString("Upper Limit Rigid Frames  (oz-in):  65.56\n\n"
                                     "Lower Limit Flexible Frames  (oz-in):  26.22"));
    // txtEdit is the runout grid's in-place editor; it stays hidden until a key is typed into an
    // editable cell.
    QVERIFY(!Find<QLineEdit>("txtEdit")->isVisible());
    QVERIFY(ui_.messages.empty());
  }

  // t refers to the model's own block, so the last check shows that the window writes the repaired
  // grade index back into the model. An out-of-range index 7 becomes 3, shown as 2.5, and both
  // speeds fall back to 3600.
  void storedValuesOutsideTheirRangesAreReplaced() {
    auto& t = m_->WindowLayout.Toolkit;
    SetToolkitDefaults(t);
    t.ToolkitGrade = 7;
    t.ToleranceSpeed = 2000000;
    t.TrialSpeed = 0;
    Open();
    QCOMPARE(Find<QComboBox>("cmbBalGrade")->currentText(), QString("2.5"));
    QCOMPARE(BoxText("txtUBTrpm"), QString("3600."));
    QCOMPARE(BoxText("txtTWrpm"), QString("3600."));
    QCOMPARE(t.ToolkitGrade, Integer(3));
  }

  // optDB_1 makes length the input and weight the output, so only the length box is enabled.
  void drillWeightThroughTheBoxes() {
    SetToolkitDefaults(m_->WindowLayout.Toolkit);
    Open();
    Find<QTabWidget>("SSTab1")->setCurrentIndex(8);
    Click("optDB_1");
    QVERIFY(Find<QLineEdit>("txtDBlen")->isEnabled());
    QVERIFY(!Find<QLineEdit>("txtDBwt")->isEnabled());
    Enter("txtDBdia", "0.5");
    Enter("txtDBlen", ".5");
    // The commit reformats the typed 0.5 to four decimals.
    QCOMPARE(BoxText("txtDBdia"), QString("0.5000"));
    QCOMPARE(Text("lblDB"), QString("Weight  (oz):  0.3537"));
    Click("optEU_1");  // the same numbers read as 0.5 cm
    QCOMPARE(Text("lblDB"), QString("Weight  (gr):  0.6120"));
    // The unit switch converts nothing: the stored diameter stays 0.5.
    QCOMPARE(m_->WindowLayout.Toolkit.DrillDiameter, 0.5f);
    Enter("txtDBdia", "1.27");
    Enter("txtDBlen", "1.27");
    // 1.27 cm is 0.5 in, so this is the first weight in grams: 0.3537 oz × 28.35 ≈ 10.03 g. The
    // 0.6120 above is 10.03 / 2.54³, since both sizes were read in cm.
    QCOMPARE(Text("lblDB"), QString("Weight  (gr):  10.03"));
    QVERIFY(ui_.messages.empty());
  }

  // A refused entry brings up one message naming the range, and the box shows its old value again.
  void refusedEntriesKeepTheOldValue() {
    SetToolkitDefaults(m_->WindowLayout.Toolkit);
    Open();
    Find<QTabWidget>("SSTab1")->setCurrentIndex(3);
    Enter("txtCAAr", "20000");
    QCOMPARE(ui_.messages.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(ui_.messages[0]),
             QString("Invalid Value Entered\r\n(  0.00 < Value < 10000. )"));
    QCOMPARE(BoxText("txtCAAr"), QString("1.000"));
    Enter("txtCAA_0", "361");
    QCOMPARE(QString::fromStdString(ui_.messages.back()),
             QString("Invalid Value Entered\r\n(  0.00 < Value < 360.0 )"));
    // A radius of 0 is a valid entry; it survives until the next load.
    Enter("txtCAAr", "0");
    QCOMPARE(BoxText("txtCAAr"), QString(" 0.00"));
    QCOMPARE(m_->WindowLayout.Toolkit.ChordRadius, 0.0f);
    QCOMPARE(Text("lblCAA"), QString("Chord  (in):   0.00\n\nArc  (in):   0.00"));
    // The new window runs the load repair on the model's stored radius of 0, which brings back
    // 1.000.
    Open();
    QCOMPARE(BoxText("txtCAAr"), QString("1.000"));
  }

  // Switching to metric changes only the captions and units in the labels. The trial radius stays
  // 1.0, and ToolkitUnits records the choice as 1.
  void unitSystemRelabelsEveryCaption() {
    SetToolkitDefaults(m_->WindowLayout.Toolkit);
    Open();
    QCOMPARE(Find<QRadioButton>("optTW_0")->text(), QString("Rotor Weight  (lbs):  "));
    Click("optTW_1");
    QCOMPARE(Text("lblTW"), QString("Centrifugal Force  (lbf):  22.94"));
    Click("optEU_1");
    QCOMPARE(Find<QRadioButton>("optTW_0")->text(), QString("Rotor Weight  (kgs):  "));
    QCOMPARE(Find<QRadioButton>("optTW_1")->text(), QString("Trial Weight  (gr):  "));
    QCOMPARE(Text("lblTWr"), QString("Radius  (cm):  "));
    QCOMPARE(Text("lblSWa1"), QString::fromUtf8("Closest Angle  (\u00B0):  "));
    QVERIFY(Text("lblTW").startsWith("Centrifugal Force  (N):  "));
    QVERIFY(Text("lblUBT").contains("(gr-cm)"));
    QCOMPARE(BoxText("txtTWr"), QString("1.000"));
    QCOMPARE(m_->WindowLayout.Toolkit.TrialRadius, 1.0f);
    QCOMPARE(m_->WindowLayout.Toolkit.ToolkitUnits, Integer(1));
  }

  // Rows 1 and 2 hold V1 and V2, with amplitude in column 1 and phase in column 2. Row 3 is
  // computed and follows every committed change.
  void runoutGridEditsV1AndV2Only() {
    SetToolkitDefaults(m_->WindowLayout.Toolkit);
    Open();
    Find<QTabWidget>("SSTab1")->setCurrentIndex(4);
    auto* ro = Find<QTableWidget>("gridRO");
    QCOMPARE(ro->item(3, 1)->text(), QString("1.005"));
    QCOMPARE(ro->item(3, 2)->text(), QString("354"));
    // A phase of 400 is refused and the old value stays.
    EnterCell("gridRO", 2, 2, "400");
    QCOMPARE(QString::fromStdString(ui_.messages.back()),
             QString("Invalid Data Value.\r\n(0 < Value < 360.)"));
    QCOMPARE(m_->WindowLayout.Toolkit.RunoutV2Phase, 90.0f);
    QCOMPARE(ro->item(2, 2)->text(), QString("090"));
    QVERIFY(!Find<QLineEdit>("txtEdit")->isVisible());
    // V1 amplitude 2; Enter moves on to the phase cell.
    EnterCell("gridRO", 1, 1, "2");
    QCOMPARE(m_->WindowLayout.Toolkit.RunoutV1Amp, 2.0f);
    QCOMPARE(ro->item(1, 1)->text(), QString("2.000"));
    QCOMPARE(ro->item(3, 1)->text(), QString("2.002"));
    // After the amplitude commit, the current cell moves right to the same row's phase.
    QCOMPARE(ro->currentRow(), 1);
    QCOMPARE(ro->currentColumn(), 2);
    EnterCell("gridRO", 2, 1, "20000");
    QCOMPARE(QString::fromStdString(ui_.messages.back()),
             QString("Invalid Data Value.\r\n(0 < Value < 10000.)"));
    // The V3 row does not open the editor.
    ro->setFocus();
    ro->setCurrentCell(3, 1);
    Type("5");
    QVERIFY(!Find<QLineEdit>("txtEdit")->isVisible());
    QCOMPARE(ro->item(3, 1)->text(), QString("2.002"));
    // Escape abandons an edit.
    ro->setCurrentCell(1, 2);
    Type("7");
    QVERIFY(Find<QLineEdit>("txtEdit")->isVisible());
    Press(Qt::Key_Escape);
    QVERIFY(!Find<QLineEdit>("txtEdit")->isVisible());
    // The abandoned "7" leaves the phase at its earlier 0.
    QCOMPARE(m_->WindowLayout.Toolkit.RunoutV1Phase, 0.0f);
  }

  // Enter in a weight cell moves to the angle cell; Enter in an angle cell moves to the next row's
  // weight.
  void resolvingGridFeedsTheSplitTab() {
    SetToolkitDefaults(m_->WindowLayout.Toolkit);
    Open();
    Find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    auto* ewt = Find<QTableWidget>("gridEWT");
    // Row 1: weight 1, angle 0; Enter walks to row 2's weight, then its angle.
    EnterCell("gridEWT", 1, 1, "1");
    QCOMPARE(ewt->currentColumn(), 2);
    Type("0");
    Press(Qt::Key_Return);
    QCOMPARE(ewt->currentRow(), 2);
    QCOMPARE(ewt->currentColumn(), 1);
    Type("1");
    Press(Qt::Key_Return);
    Type("90");
    Press(Qt::Key_Return);
    // The two weights add as vectors: 1∠0 + 1∠90 = (1, 1), magnitude √2 ≈ 1.414 at atan2(1, 1) =
    // 45°. That result is also copied into the split tab's weight and angle boxes.
    QCOMPARE(Text("lblEWT"), QString::fromUtf8("Effective Weight:\n1.414 oz  @  045\u00B0"));
    QCOMPARE(ewt->item(2, 2)->text(), QString("90.00"));
    QCOMPARE(BoxText("txtSWwt"), QString("1.414"));
    QCOMPARE(BoxText("txtSWeA1"), QString("045"));
    QCOMPARE(Text("lblSW"), QString(" W1  (oz):  0.9674\n\n W2  (oz):  0.4912"));
    // A double-click opens the editor with the cell's text.
    ewt->setCurrentCell(2, 1);
    const QRect cell = ewt->visualItemRect(ewt->item(2, 1));
    // The single click comes first, as a real double-click delivers one. The double-click then
    // opens txtEWT holding the cell's text.
    QTest::mouseClick(ewt->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(ewt->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(Find<QLineEdit>("txtEWT")->text(), QString("1.000"));
    QVERIFY(Find<QLineEdit>("txtEWT")->isVisible());
  }

  // Each option group swaps which boxes and frames are visible or enabled, and the results follow
  // the chosen mode.
  void optionGroupsShowAndEnable() {
    SetToolkitDefaults(m_->WindowLayout.Toolkit);
    Open();
    Find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    QVERIFY(Find<QLineEdit>("txtSWa1")->isVisible());
    QVERIFY(!Find<QLineEdit>("txtSWbWt")->isVisible());
    Click("OptSW_1");
    QVERIFY(!Find<QLineEdit>("txtSWa1")->isVisible());
    QVERIFY(Find<QLineEdit>("txtSWbWt")->isVisible());
    QVERIFY(Find<QLineEdit>("txtSWeA1")->isVisible());
    // The resolver gave an effective weight of 0 at 90 degrees.
    QCOMPARE(Text("lblSW"),
             QString::fromUtf8(" Wt.1 Angle:  000 \u00B0\n\n Wt.2 Angle:  180 \u00B0"));
    Find<QTabWidget>("SSTab1")->setCurrentIndex(7);
    QVERIFY(Find<QWidget>("frameFlat")->isVisible());
    Click("optStock_1");
    QVERIFY(!Find<QWidget>("frameFlat")->isVisible());
    QVERIFY(Find<QWidget>("frameRound")->isVisible());
    QVERIFY(Find<QWidget>("imageStock_1")->isVisible());
    QCOMPARE(Text("lblRound"), QString("Weight  (oz):  3.539"));
    // Round mode 1 makes weight the input, so the weight box is enabled and the label gives a
    // length instead.
    Click("optRound_1");
    QVERIFY(Find<QLineEdit>("txtRoundWt")->isEnabled());
    QCOMPARE(Text("lblRound"), QString("Length:  (in):  0.2826"));
    QCOMPARE(m_->WindowLayout.Toolkit.RoundMode, Integer(1));
    Find<QTabWidget>("SSTab1")->setCurrentIndex(6);
    auto* grades = Find<QComboBox>("cmbBalGrade");
    grades->setFocus();
    // The grades run in reverse of their index here: Up moves from index 3 (2.5) to index 2 (6.3).
    // The class caption and the limits follow the new grade.
    QTest::keyClick(grades, Qt::Key_Up);  // 2.5 -> 6.3
    QCOMPARE(m_->WindowLayout.Toolkit.ToolkitGrade, Integer(2));
    QCOMPARE(Text("lblUBTgrade"), QString("Process Rotors, Centrifuges, Fans, Flywheels, Pumps"));
    QVERIFY(Text("lblUBT").startsWith("Upper Limit Rigid Frames  (oz-in):  10.33"));
  }

  // The help context comes from the tab that is shown, so the two F1 presses ask for two different
  // topics.
  void f1AsksForTheTabsHelpTopic() {
    SetToolkitDefaults(m_->WindowLayout.Toolkit);
    Open();
    Find<QTabWidget>("SSTab1")->setCurrentIndex(5);
    Find<QLineEdit>("txtArcR")->setFocus();
    Press(Qt::Key_F1);
    Find<QTabWidget>("SSTab1")->setCurrentIndex(8);
    Find<QLineEdit>("txtDBdia")->setFocus();
    Press(Qt::Key_F1);
    QCOMPARE(help_.requests, (std::vector<int>{18, 17}));
    // tabShown reported the last tab selected, and that value is handed to the next Open.
    QCOMPARE(lastTab_, 8);
    Open();  // reopens at the tab shown last
    QCOMPARE(Find<QTabWidget>("SSTab1")->currentIndex(), 8);
  }

  void closingWritesTheWindowLayout() {
    SetToolkitDefaults(m_->WindowLayout.Toolkit);
    frmToolkit& w = Open();
    // toolkitClosed must fire exactly once per close.
    QSignalSpy closed(&w, &frmToolkit::toolkitClosed);
    Find<QTabWidget>("SSTab1")->setCurrentIndex(0);
    Enter("txtTWr", "12.5");
    Click("optMaterial_3");
    w.close();
    QCOMPARE(closed.count(), 1);
    // The file must exist and have exactly the fixed layout size.
    const auto bytes = files_.ReadAll(m_->ProjectPath + ".pset");
    QVERIFY(bytes.has_value());
    QCOMPARE(bytes->size(), std::size_t(kWindowLayoutSize));
    // A second project reads the file back, so the checks see what was written and not m_'s
    // memory.
    Project reloaded(ui_, files_, clock_, dir_.path().toStdString());
    reloaded.ProjectPath = m_->ProjectPath;
    LoadWindowLayout(reloaded);
    QCOMPARE(reloaded.WindowLayout.Toolkit.TrialRadius, 12.5f);
    QCOMPARE(reloaded.WindowLayout.Toolkit.ToolkitMaterial, Integer(3));
  }

  // Values typed and left open (no Tab, no Enter) in a grid cell and in an
  // entry box are committed when the window closes, and reach the file.
  void closingCommitsTheOpenEditors() {
    // The box case names its field by pointer to member. The grid cases leave it null and pick the
    // field by grid name below.
    struct Case {
      int tab;
      const char* grid;  // the grid typed into, or none: the entry box
      const char* box;
      float ToolkitState::*field;
    };
    for (const Case& c : {Case{2, "gridEWT", nullptr, nullptr}, Case{4, "gridRO", nullptr, nullptr},
                          Case{0, nullptr, "txtTWr", &ToolkitState::TrialRadius}}) {
      SetToolkitDefaults(m_->WindowLayout.Toolkit);
      // Each pass reopens on defaults. Open replaces the window closed in the previous pass.
      frmToolkit& w = Open();
      Find<QTabWidget>("SSTab1")->setCurrentIndex(c.tab);
      if (c.grid != nullptr) {
        auto* g = Find<QTableWidget>(c.grid);
        g->setFocus();
        // Cell (1, 1) is the first editable cell: row 1's weight, stored in ResolveWeights[0], in
        // gridEWT, and V1's amplitude in gridRO.
        g->setCurrentCell(1, 1);
        // No Enter or Tab follows, so the value is still in the open editor when close runs.
        Type("7.5");
      } else {
        QLineEdit* edit = Find<QLineEdit>(c.box);
        edit->setFocus();
        edit->selectAll();
        Type("7.5");
      }
      w.close();
      Project reloaded(ui_, files_, clock_, dir_.path().toStdString());
      reloaded.ProjectPath = m_->ProjectPath;
      LoadWindowLayout(reloaded);
      const ToolkitState& t = reloaded.WindowLayout.Toolkit;
      const float stored = c.field != nullptr                ? t.*c.field
                           : std::string(c.grid) == "gridRO" ? t.RunoutV1Amp
                                                             : t.ResolveWeights[0];
      // Exact float equality holds because 7.5 is exactly representable as a float.
      QVERIFY2(stored == 7.5f, c.grid ? c.grid : c.box);
    }
    QVERIFY(ui_.messages.empty());
  }

  // A layout file that cannot be written: the window closes all the same
  // and the status line names the file and the cause.
  void closingTellsAFailedLayoutSave() {
    SetToolkitDefaults(m_->WindowLayout.Toolkit);
    frmToolkit& w = Open();
    QSignalSpy closed(&w, &frmToolkit::toolkitClosed);
    // The refusal is set only after opening, so only the write made on close fails.
    files_.Refuse(".pset", EACCES);
    // close still returns true. The failure goes to the status line, using the system's text for
    // EACCES, and raises no message box.
    QVERIFY(w.close());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(ui_.status, "Unable to save the window layout in " + m_->ProjectPath +
                             ".pset: Permission denied.");
    QVERIFY(ui_.messages.empty());
  }

  // The state keeps the number as typed; only the box rounds it for show.
  // Leaving the box again without typing, and closing and reopening the
  // project, keep the typed number and the result computed from it.
  void typedValuesKeepTheirPrecision_data() {
    // Columns: the tab and option to select, the entry box, the text to type, the model field that
    // stores it, the box's rounded display, the label holding the result, and the text that label
    // must contain.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rotor weight") << 0 << "optTW_0"
                                  << "txtTWwt_0"
                                  << "1234.56"
                                  << "TrialRotorWeight"
                                  << "1235."
                                  << "lblTW"
                                  << "0.2691";
    // Worked value with ChordRadius 12: the arc 6.2832 spans 6.2832/12 = 0.5236 rad, and the chord
    // is 2·12·sin(0.2618) ≈ 6.212.
    QTest::newRow("arc") << 3 << "optCAA_2"
                         << "txtCAA_2"
                         << "6.2832"
                         << "ChordValues[2]"
                         << "6.283"
                         << "lblCAA"
                         << "Chord  (in):  6.212";
  }
  void typedValuesKeepTheirPrecision() {
    QFETCH(int, tab);
    QFETCH(QString, option);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QString, result);
    QFETCH(QString, expected);
    SetToolkitDefaults(m_->WindowLayout.Toolkit);
    // Non-default radii make the results depend on values set here; the arc row's 6.212 uses the
    // 12.
    m_->WindowLayout.Toolkit.TrialRadius = 10;
    m_->WindowLayout.Toolkit.ChordRadius = 12;
    const ToolkitField* f = FindToolkitField(field.toStdString());
    QVERIFY(f != nullptr && f->single);
    // The lambda reads m_ at call time, so after m_ is replaced below it reads the reloaded
    // project.
    const auto stored = [&] { return *f->single(m_->WindowLayout.Toolkit); };
    const QByteArray name = box.toLatin1();

    Open();
    Find<QTabWidget>("SSTab1")->setCurrentIndex(tab);
    Click(option.toLatin1().constData());
    Enter(name.constData(), typed);
    // The field keeps 1234.56 or 6.2832, not the rounded 1235. or 6.283 shown in the box.
    QCOMPARE(stored(), typed.toFloat());
    QCOMPARE(BoxText(name.constData()), shown);
    QVERIFY2(Text(result.toLatin1().constData()).contains(expected),
             qPrintable(Text(result.toLatin1().constData())));
    // In and out again without typing.
    Find<QLineEdit>(name.constData())->setFocus();
    // Leaving the box without typing must not commit the rounded display text over the typed
    // value.
    Press(Qt::Key_Tab);
    QCOMPARE(stored(), typed.toFloat());

    // Closing writes the layout; the fresh project then loads it from the same path.
    w_->close();
    m_ = std::make_unique<Project>(ui_, files_, clock_, dir_.path().toStdString());
    m_->ProjectPath = dir_.filePath("machine").toStdString();
    LoadWindowLayout(*m_);
    QCOMPARE(stored(), typed.toFloat());
    Open();
    Find<QTabWidget>("SSTab1")->setCurrentIndex(tab);
    // After reloading, the box still shows the rounded text, while the label is computed from the
    // unrounded stored value.
    QCOMPARE(BoxText(name.constData()), shown);
    QVERIFY(Text(result.toLatin1().constData()).contains(expected));
    QVERIFY(ui_.messages.empty());
  }
};

QTEST_MAIN(frmToolkitTest)
#include "frmToolkitTest.moc"
