// The auxiliary windows on their own, without a main window, on the offscreen
// platform.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>

#include "auxiliary/ui/ClsWaitCursor.h"
#include "auxiliary/ui/WindowPlacement.h"
#include "auxiliary/ui/frmAbout.h"
#include "auxiliary/ui/frmComments.h"
#include "auxiliary/ui/frmDisplayPrefs.h"
#include "auxiliary/ui/frmListView.h"
#include "auxiliary/ui/frmMTG.h"
#include "auxiliary/ui/frmReportView.h"
#include "model/ProjectFiles.h"
#include "model/Records.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TestSupport.h"

namespace orvella {

namespace fs = std::filesystem;
using namespace auxiliary;
using test::ModelFixture;

namespace {

// A model with a saved project "Rotor/Rotor" inside the fixture's folder.
struct SavedRotor {
  // Builds Data/Rotor/Rotor under the fixture's folder and loads it there, which writes the
  // project's files so the tests can list, read and compare them.
  SavedRotor() {
    fs::create_directories(f.dir / "Data" / "Rotor");
    f.model.ProjectPath = (f.dir / "Data" / "Rotor" / "Rotor").string();
    LoadProject(f.model);
  }
  // Windows built on the model hold it by reference, so the SavedRotor must outlive them.
  Project& m() { return f.model; }
  ModelFixture f;
};

// Joining with "/" means an empty sub gives the Data folder with a trailing slash, the form the
// browser shows in its Directory column.
std::string Folder(const SavedRotor& p, const std::string& sub) {
  return (p.f.dir / "Data").string() + "/" + sub;
}

using test::RecordingLauncher;

// The caption's colour as drawn: the mean of the pixels that stand out from
// the button's face, taken as black or white, whichever is nearer.
QColor CaptionOf(QPushButton* button) {
  // The face colour is sampled 3 pixels in from the left at mid height, and a 2-pixel border is
  // skipped to keep the frame out of the count.
  const QImage image = button->grab().toImage();
  const QColor face = image.pixelColor(3, image.height() / 2);
  long sum = 0, count = 0;
  for (int y = 2; y < image.height() - 2; ++y)
    for (int x = 2; x < image.width() - 2; ++x) {
      const QColor c = image.pixelColor(x, y);
      const int d = std::abs(c.red() - face.red()) + std::abs(c.green() - face.green()) +
                    std::abs(c.blue() - face.blue());
      // A summed channel difference of at least 150 from the face counts as caption ink.
      if (d < 150) continue;
      sum += c.red() + c.green() + c.blue();
      ++count;
    }
  // An invalid QColor matches neither white nor black, so a button with no visible caption fails
  // the comparison.
  if (count == 0) return {};
  // The mean channel sum is compared with 3 * 127, the halfway point between black and white.
  return sum / count > 3 * 127 ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace

class AuxiliaryWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Constructing the browser sets ProjectsOpen, paints with the stored frame colour and lists the
  // .orv files in Data and in Data/Rotor; Other.orv in Data comes before Rotor.orv.
  void browserListsAndColours() {
    SavedRotor p;
    // 0x0000FF is stored with blue in the high byte, so the palette must come out as RGB 255, 0,
    // 0.
    p.m().DisplayPrefs.FrameColor = 0x0000FF;  // red, stored as 0x00BBGGRR
    std::ofstream(Folder(p, "Other.orv")) << "x";
    frmListView w(p.m());
    QCOMPARE(w.windowTitle(), QString("Orvella Projects"));
    QCOMPARE(p.m().WindowLayout.ProjectsOpen, kTrue);
    QCOMPARE(w.palette().color(QPalette::Window), QColor(255, 0, 0));
    const QTreeWidgetItem* header = w.LView()->headerItem();
    QCOMPARE(header->text(0), QString("Project"));
    QCOMPARE(header->text(1), QString("Directory"));
    QCOMPARE(header->text(2), QString("Size (KB)"));
    QCOMPARE(header->text(3), QString("Last Modified"));
    QCOMPARE(w.LView()->columnWidth(1), 192);  // 2 inches
    QCOMPARE(w.LView()->topLevelItemCount(), 2);
    QCOMPARE(w.LView()->topLevelItem(0)->text(0), QString("Other.orv"));
    QCOMPARE(w.LView()->topLevelItem(0)->text(1), QString::fromStdString(Folder(p, "")));
    QCOMPARE(w.LView()->topLevelItem(1)->text(0), QString("Rotor.orv"));
    // The size column is right-aligned.
    QVERIFY(w.LView()->topLevelItem(1)->textAlignment(2) & Qt::AlignRight);
  }

  void browserDoubleClickOpensAndRelists() {
    SavedRotor p;
    fs::create_directories(Folder(p, "Pump"));
    Project& m = p.m();
    const std::string rotor = m.ProjectPath;
    m.ProjectPath = Folder(p, "Pump/Pump");
    LoadProject(m);
    m.ProjectSetup.Analyzer.Averages = 9;
    // Pump is saved with 9 averages so the later check proves the double-click loaded Pump's file
    // rather than keeping Rotor's values.
    SaveProjectPart(m, 1);
    // Returning to Rotor makes the double-click the only thing that could switch to Pump.
    m.ProjectPath = rotor;
    LoadProject(m);

    frmListView w(m);
    QSignalSpy about(&w, &frmListView::projectAboutToOpen);
    QSignalSpy opened(&w, &frmListView::projectOpened);
    // The row is found by name so the test does not depend on list order.
    int pumpRow = -1;
    for (int i = 0; i < w.LView()->topLevelItemCount(); ++i)
      if (w.LView()->topLevelItem(i)->text(0) == "Pump.orv") pumpRow = i;
    QVERIFY(pumpRow >= 0);

    // While the run is switched on, the double-click is ignored: no load, no signal and no
    // message.
    p.f.run.Switch(true);  // refused while acquiring, without a word
    w.LView_DblClick(pumpRow);
    QCOMPARE(m.ProjectPath, rotor);
    QCOMPARE(about.count(), 0);
    QVERIFY(p.f.ui.messages.empty());

    p.f.run.Switch(false);
    w.LView_DblClick(pumpRow);
    QCOMPARE(m.ProjectPath, Folder(p, "Pump/Pump"));
    QCOMPARE(m.ProjectSetup.Analyzer.Averages, Integer{9});
    QCOMPARE(about.count(), 1);
    // The signal carries the full .orv path of the project about to open.
    QCOMPARE(about.at(0).at(0).toString(), QString::fromStdString(Folder(p, "Pump/Pump.orv")));
    QCOMPARE(opened.count(), 1);
    // Relisted around the new project: Pump's parent is Data, so Rotor's
    // folder is still there as a sibling.
    QCOMPARE(w.LView()->topLevelItemCount(), 2);
  }

  // A file with an upper-case .ORV extension is listed, but opening it is refused with one message
  // and no lower-case copy is made.
  void browserTellsWhyAnUpperCaseExtensionIsNotOpened() {
    SavedRotor p;
    std::ofstream(Folder(p, "Rotor/A.ORV")) << "x";
    frmListView w(p.m());
    QSignalSpy about(&w, &frmListView::projectAboutToOpen);
    QCOMPARE(w.LView()->topLevelItem(0)->text(0), QString("A.ORV"));  // listed
    const std::string before = p.m().ProjectPath;
    w.LView_DblClick(0);
    QCOMPARE(p.m().ProjectPath, before);
    QCOMPARE(about.count(), 0);
    QCOMPARE(p.f.ui.messages.size(), std::size_t{1});
    QVERIFY(!fs::exists(Folder(p, "Rotor/A.orv")));
  }

  // Where the browser stands is kept by the main window's child-window
  // owner (tests/mainwindow/ChildGeometryTest.cpp).
  void browserFillsItsListAndClosesItsMenuEntry() {
    SavedRotor p;
    frmListView w(p.m());
    QSignalSpy check(&w, &frmListView::windowMenuCheckChanged);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The list view fills the whole client area after a resize.
    w.resize(500, 300);
    QCOMPARE(w.LView()->geometry(), QRect(0, 0, 500, 300));
    w.close();
    QCOMPARE(p.m().WindowLayout.ProjectsOpen, kFalse);
    QCOMPARE(check.count(), 1);
    // Closing emits one windowMenuCheckChanged with index 8 and false.
    QCOMPARE(check.at(0).at(0).toInt(), 8);
    QCOMPARE(check.at(0).at(1).toBool(), false);
    // Setting the flag back before the reload means a kFalse afterwards can only have come from
    // the file.
    p.m().WindowLayout.ProjectsOpen = kTrue;
    LoadWindowLayout(p.m());  // the close wrote the layout file
    QCOMPARE(p.m().WindowLayout.ProjectsOpen, kFalse);
  }

  // A layout file that cannot be written on close: the window still closes
  // and the status line gives the file and the cause.
  void closingWindowsTellAFailedLayoutSave_data() {
    // Each row names one of the three windows that write the layout file when they close.
    QTest::addColumn<QString>("window");
    QTest::newRow("browser") << "browser";
    QTest::newRow("comments") << "comments";
    QTest::newRow("picture") << "picture";
  }
  void closingWindowsTellAFailedLayoutSave() {
    QFETCH(QString, window);
    SavedRotor p;
    std::unique_ptr<QWidget> w;
    if (window == "browser") w = std::make_unique<frmListView>(p.m());
    if (window == "comments") w = std::make_unique<frmComments>(p.m());
    if (window == "picture") w = std::make_unique<frmMTG>(p.m());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Refusing writes to .pset with ENOSPC only after the window is shown makes the close the
    // first write to fail.
    p.f.files.Refuse(".pset", ENOSPC);
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
    // The status line names the full .pset path and the system's text for the error, and no
    // message box is shown.
    QCOMPARE(p.f.ui.status, "Unable to save the window layout in " + p.m().ProjectPath +
                                ".pset: No space left on device.");
    QVERIFY(p.f.ui.messages.empty());
  }

  // Where the comments open is kept by the main window's child-window owner
  // (tests/mainwindow/ChildGeometryTest.cpp).
  void commentsShowTheFirstLineAndSetTheDate() {
    SavedRotor p;
    p.m().ProjectSetup.Analyzer.CommentDate[1] = 0;
    p.m().ProjectSetup.Analyzer.CommentLine[1] = "  Fan 3, motor side";
    frmComments w(p.m());
    QCOMPARE(w.windowTitle(), QString("Notes and Comments"));
    QCOMPARE(w.txtComments()->toPlainText(), QString("Fan 3, motor side"));
    QCOMPARE(p.m().ProjectSetup.Analyzer.CommentDate[1], p.f.clock.time.date);
    QCOMPARE(p.m().WindowLayout.CommentsOpen, kTrue);
    w.resize(399, 183);
    w.show();
    // 60-twip margins come to 4 pixels here: 399 - 8 = 391 and 183 - 8 = 175.
    QCOMPARE(w.txtComments()->geometry(), QRect(4, 4, 391, 175));  // 60-twip margins
  }

  void commentsTypedTextIsStoredAndShownAgain() {
    SavedRotor p;
    QString hundred;
    for (int i = 0; i < 100; ++i) hundred += QChar('a' + i % 26);
    {
      frmComments w(p.m());
      w.txtComments()->setPlainText(hundred);
      QCOMPARE(QString::fromStdString(p.m().ProjectSetup.Analyzer.CommentLine[2].str()),
               hundred.mid(94) + QString(88, ' '));
      QCOMPARE(p.m().ProjectSetup.Analyzer.CommentLine[3].str(), std::string(94, ' '));
      w.close();
    }
    QVERIFY(SaveProjectPart(p.m(), 1));
    LoadProjectPart(p.m(), 1);
    frmComments again(p.m());
    QCOMPARE(again.txtComments()->toPlainText(), hundred);
    // Clearing the text rewrites all five stored lines as blanks.
    again.txtComments()->clear();
    for (int k = 1; k <= 5; ++k)
      QCOMPARE(p.m().ProjectSetup.Analyzer.CommentLine[k].str(), std::string(94, ' '));
  }

  void commentsLineBreaksAreStoredAsCrLf() {
    SavedRotor p;
    {
      frmComments w(p.m());
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QTest::keyClicks(w.txtComments(), "Fan 3");
      QTest::keyClick(w.txtComments(), Qt::Key_Return);
      QTest::keyClicks(w.txtComments(), "motor side");
      // The Return typed in the editor is already stored as CR LF in the model before any save.
      QCOMPARE(p.m().ProjectSetup.Analyzer.CommentLine[1].trimmed(),
               std::string("Fan 3\r\nmotor side"));
      w.close();
    }
    QVERIFY(SaveProjectPart(p.m(), 1));
    const auto bytes = p.f.Bytes("Data/Rotor/Rotor.orv");
    const std::string stored = "Fan 3\r\nmotor side";
    // The saved project file holds the CR LF pair byte for byte.
    QVERIFY(std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end()) != bytes.end());
    LoadProjectPart(p.m(), 1);
    frmComments again(p.m());
    QCOMPARE(again.txtComments()->toPlainText(), QString("Fan 3\nmotor side"));
    // On reopening, the pair reads as one LF, giving two blocks rather than an extra empty one.
    QCOMPARE(again.txtComments()->document()->blockCount(), 2);
  }

  void commentsCloseKeepsTheOpenFlagWhenSavesAreSuppressed_data() {
    QTest::addColumn<bool>("suppress");
    QTest::addColumn<int>("openAfter");
    // When saves are suppressed, as when the child windows close together, CommentsOpen stays
    // kTrue so the window reopens next time.
    QTest::newRow("closed by the user") << false << int{kFalse};
    QTest::newRow("closed with the child windows") << true << int{kTrue};
  }
  void commentsCloseKeepsTheOpenFlagWhenSavesAreSuppressed() {
    QFETCH(bool, suppress);
    QFETCH(int, openAfter);
    SavedRotor p;
    frmComments w(p.m());
    QSignalSpy check(&w, &frmComments::windowMenuCheckChanged);
    w.resize(300, 150);
    p.f.run.SetSuppressSave(suppress);
    w.close();
    QCOMPARE(int{p.m().WindowLayout.CommentsOpen}, openAfter);
    QCOMPARE(check.count(), 1);
    // The menu signal is sent once with index 6, whichever way the window closed.
    QCOMPARE(check.at(0).at(0).toInt(), 6);
    // Resetting the layout means the checked value afterwards comes only from the file.
    p.m().WindowLayout = {};
    LoadWindowLayout(p.m());  // the layout file was written either way
    QCOMPARE(int{p.m().WindowLayout.CommentsOpen}, openAfter);
  }

  void pictureFormatsLoadSurviveReopenAndRemove_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("JPEG") << "pump.jpg";
    QTest::newRow("PNG") << "pump.png";
    QTest::newRow("BMP") << "pump.bmp";
  }
  void pictureFormatsLoadSurviveReopenAndRemove() {
    QFETCH(QString, file);
    SavedRotor p;
    const QString path = QString::fromStdString((p.f.dir / file.toStdString()).string());
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path));
    QString askedFolder;
    {
      // The third argument replaces the file dialog: it gets the start folder and returns the
      // chosen path.
      frmMTG w(p.m(), nullptr, [&](QWidget*, const QString& folder) {
        askedFolder = folder;
        return path;
      });
      QSignalSpy removeEnabled(&w, &frmMTG::pictureRemoveEnabledChanged);
      QVERIFY(!w.HasPicture());
      QVERIFY(!w.mnuPUmtgFile()->actions().at(1)->isEnabled());
      w.PictureLoad();
      // With no picture stored, the dialog starts in the project's folder.
      QCOMPARE(askedFolder, QString::fromStdString(Folder(p, "Rotor/")));
      QVERIFY(w.HasPicture());
      // Action 1, Remove, is enabled only while a picture is shown, and
      // pictureRemoveEnabledChanged fires once with true.
      QVERIFY(w.mnuPUmtgFile()->actions().at(1)->isEnabled());
      QCOMPARE(removeEnabled.count(), 1);
      QCOMPARE(removeEnabled.at(0).at(0).toBool(), true);
      w.close();
    }
    // Reloading set-up part 1 proves PictureLoad saved the path with the set-up.
    LoadProjectPart(p.m(), 1);  // the path was saved with the set-up
    QCOMPARE(QString::fromStdString(p.m().ProjectSetup.Analyzer.MachinePicture.trimmed()), path);
    frmMTG again(p.m());
    QVERIFY(again.HasPicture());
    // A window that was never shown keeps the pixmap at the file's own 64 by 32.
    QCOMPARE(again.imageMTG()->pixmap().size(), QSize(64, 32));
    again.PictureRemove();
    QVERIFY(!again.HasPicture());
    QVERIFY(!again.mnuPUmtgFile()->actions().at(1)->isEnabled());
    // Remove saves part 1 too, so the reload finds an empty path.
    LoadProjectPart(p.m(), 1);
    QCOMPARE(p.m().ProjectSetup.Analyzer.MachinePicture.trimmed(), std::string());
  }

  void pictureMissingFileShowsTheMessageAndKeepsThePath() {
    SavedRotor p;
    const std::string gone = (p.f.dir / "gone.jpg").string();
    p.m().ProjectSetup.Analyzer.MachinePicture = gone;
    frmMTG w(p.m());
    // A stored path whose file is gone produces the missing-picture message when the window is
    // built.
    QCOMPARE(p.f.ui.messages,
             std::vector<std::string>{
                 "The previously defined Machine Graphic\nPicture File does not exist."});
    QVERIFY(!w.HasPicture());
    QVERIFY(!w.mnuPUmtgFile()->actions().at(1)->isEnabled());
    // The stored path is kept so the file can be restored later.
    QCOMPARE(p.m().ProjectSetup.Analyzer.MachinePicture.trimmed(), gone);
    QCOMPARE(p.m().WindowLayout.PictureOpen, kTrue);
  }

  void pictureCancelOrNonPictureKeepsTheOldPicture_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("dialog cancelled") << true;
    QTest::newRow("not a picture") << false;
  }
  void pictureCancelOrNonPictureKeepsTheOldPicture() {
    QFETCH(bool, cancel);
    SavedRotor p;
    const QString old = QString::fromStdString((p.f.dir / "old.png").string());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(old));
    p.m().ProjectSetup.Analyzer.MachinePicture = old.toStdString();
    QVERIFY(SaveProjectPart(p.m(), 1));
    const std::string text = (p.f.dir / "notes.jpg").string();
    std::ofstream(text) << "not a picture";
    // The snapshot is taken after the save, so any later write would change these bytes.
    const auto before = p.f.Bytes("Data/Rotor/Rotor.orv");
    frmMTG w(p.m(), nullptr, [&](QWidget*, const QString&) {
      // An empty string stands for a cancelled dialog; otherwise the dialog returns a text file
      // named like a JPEG.
      return cancel ? QString() : QString::fromStdString(text);
    });
    w.PictureLoad();
    QVERIFY(w.HasPicture());
    QCOMPARE(w.imageMTG()->pixmap().size(), QSize(8, 8));
    // Neither case replaces the old path or rewrites the project file.
    QCOMPARE(QString::fromStdString(p.m().ProjectSetup.Analyzer.MachinePicture.trimmed()), old);
    QVERIFY(p.f.Bytes("Data/Rotor/Rotor.orv") == before);
    if (cancel) {
      QVERIFY(p.f.ui.messages.empty());
    } else {
      QCOMPARE(p.f.ui.messages.size(), std::size_t{1});
      const std::string& said = p.f.ui.messages[0];
      // Only the non-picture case speaks, and its message begins with the file's path.
      QVERIFY2(said.rfind("The file\n" + text + "\nis not a picture that can be read", 0) == 0,
               said.c_str());
    }
  }

  // A picture keeps its proportions in a window of others: drawn as large as
  // fits, centred, never stretched.
  void pictureKeepsItsProportions() {
    SavedRotor p;
    const QString path = QString::fromStdString((p.f.dir / "wide.png").string());
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
    p.m().ProjectSetup.Analyzer.MachinePicture = path.toStdString();
    frmMTG w(p.m());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // At 300 by 300, the 2:1 image is limited by width; at 500 by 120, it is limited by height.
    for (const QSize size : {QSize(300, 300), QSize(500, 120)}) {
      w.resize(size);
      // Processing events lets the resize lay out and repaint before the grab.
      QApplication::processEvents();
      const QImage shown = w.imageMTG()->grab().toImage();
      QRect red;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
          if (shown.pixelColor(x, y) == QColor(Qt::red)) red |= QRect(x, y, 1, 1);
      // The red bounding box must match QSize::scaled with KeepAspectRatio to within 2 pixels and
      // sit centred to within 2 pixels.
      const QSize fitted = QSize(64, 32).scaled(shown.size(), Qt::KeepAspectRatio);
      QVERIFY2(std::abs(red.width() - fitted.width()) <= 2 &&
                   std::abs(red.height() - fitted.height()) <= 2,
               qPrintable(QString("drawn %1 x %2 in %3 x %4")
                              .arg(red.width())
                              .arg(red.height())
                              .arg(shown.width())
                              .arg(shown.height())));
      QVERIFY(std::abs(red.center().x() - shown.width() / 2) <= 2);
      QVERIFY(std::abs(red.center().y() - shown.height() / 2) <= 2);
    }
  }

  void pictureRightClickPopsUpTheMenu() {
    SavedRotor p;
    frmMTG w(p.m());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.imageMTG(), Qt::RightButton);
    // The popup can appear after the click returns, so QTRY_VERIFY polls until it shows.
    QTRY_VERIFY(w.mnuPUmtgFile()->isVisible());
    QCOMPARE(w.mnuPUmtgFile()->actions().at(0)->text(), QString("Load Machine Picture"));
    QCOMPARE(w.mnuPUmtgFile()->actions().at(1)->text(), QString("Remove Machine Picture"));
    // Hiding the popup keeps it from staying open during the check on the Edit menu.
    w.mnuPUmtgFile()->hide();
    QCOMPARE(w.mnuEdit()->actions().at(0)->text(), QString("Add Machine Picture"));
  }

  void prefsCancelLeavesEverything() {
    SavedRotor p;
    const auto record = EncodeDisplayPrefs(p.m().DisplayPrefs);
    const auto file = p.f.Bytes("Data/Rotor/Rotor.dpref");
    // The colour dialog stub always returns red, so the trace click changes the working copy
    // before Cancel.
    frmDisplayPrefs w(p.m(), nullptr, [](QWidget*) { return QColor(Qt::red); });
    QSignalSpy refresh(&w, &frmDisplayPrefs::Refresh_DPrefs);
    w.cmdTrace_Click(1);
    w.optFreq_Click(1);
    w.cmdCancel_Click();
    // Cancel rejects the dialog, emits no Refresh_DPrefs and leaves the model's record and the
    // .dpref bytes unchanged.
    QCOMPARE(w.result(), int{QDialog::Rejected});
    QCOMPARE(refresh.count(), 0);
    QVERIFY(!w.Applied());
    QVERIFY(EncodeDisplayPrefs(p.m().DisplayPrefs) == record);
    QVERIFY(p.f.Bytes("Data/Rotor/Rotor.dpref") == file);
  }

  void prefsApplyThenCancelKeepsTheAppliedColour() {
    SavedRotor p;
    frmDisplayPrefs w(p.m(), nullptr, [](QWidget*) { return QColor(0x11, 0x55, 0xAA); });
    bool acceptedWhenRefreshed = false;
    // Recording Applied() inside the slot proves Apply commits the values before it emits
    // Refresh_DPrefs.
    connect(&w, &frmDisplayPrefs::Refresh_DPrefs, &w, [&] { acceptedWhenRefreshed = w.Applied(); });
    w.show();
    w.cmdTrace_Click(3);
    // The button's style sheet shows the chosen colour in lower-case hex.
    QVERIFY(w.cmdTrace(3)->styleSheet().contains("#1155aa"));
    // cmdOK(1) is Apply: it commits and keeps the dialog open.
    QTest::mouseClick(w.cmdOK(1), Qt::LeftButton);  // Apply
    QVERIFY(acceptedWhenRefreshed);
    QVERIFY(w.isVisible());  // Apply keeps the window open
    QTest::mouseClick(w.cmdCancel(), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    // RGB 11 55 AA is stored as 0xAA5511, and Cancel after Apply does not undo it.
    QCOMPARE(p.m().DisplayPrefs.TraceColor[3], Long{0xAA5511});
    p.m().DisplayPrefs.TraceColor[3] = 0;
    LoadDisplayPrefs(p.m());
    QCOMPARE(p.m().DisplayPrefs.TraceColor[3], Long{0xAA5511});
  }

  // Dark faces (blue, violet: light in HSL terms) need white captions,
  // bright ones (yellow, green) black, whether loaded or chosen.
  void prefsCaptionsContrastWithTheirFaces() {
    SavedRotor p;
    auto& d = p.m().DisplayPrefs;
    // Colours are converted to their stored form first, since DisplayPrefs holds them that way.
    d.TraceColor[1] = StoredColourOfRgb(0x3030FF);
    d.TraceColor[2] = StoredColourOfRgb(0xFFFF00);
    d.BackgroundColor = StoredColourOfRgb(0x8000FF);
    frmDisplayPrefs w(p.m(), nullptr, [](QWidget*) { return QColor(0x20, 0x20, 0xE0); });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(CaptionOf(w.cmdTrace(1)), QColor(Qt::white));
    QCOMPARE(CaptionOf(w.cmdTrace(2)), QColor(Qt::black));
    QCOMPARE(CaptionOf(w.cmdPlotBack(1)), QColor(Qt::white));
    QTest::mouseClick(w.cmdTrace(2), Qt::LeftButton);
    // Choosing the dark blue 0x2020E0 through the dialog turns trace 2's caption from black to
    // white.
    QCOMPARE(CaptionOf(w.cmdTrace(2)), QColor(Qt::white));
  }

  void prefsOrdersWithOkStoresTwo() {
    SavedRotor p;
    frmDisplayPrefs w(p.m());
    QSignalSpy refresh(&w, &frmDisplayPrefs::Refresh_DPrefs);
    w.show();
    QTest::mouseClick(w.optFreq(2), Qt::LeftButton);
    // cmdOK(0) is OK: it accepts the dialog, emits one refresh and writes FrequencyUnits 2 to the
    // file.
    QTest::mouseClick(w.cmdOK(0), Qt::LeftButton);
    QCOMPARE(w.result(), int{QDialog::Accepted});
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(p.m().DisplayPrefs.FrequencyUnits, Integer{2});
    LoadDisplayPrefs(p.m());
    QCOMPARE(p.m().DisplayPrefs.FrequencyUnits, Integer{2});
  }

  void prefsEnterInTheNameMovesOn() {
    SavedRotor p;
    frmDisplayPrefs w(p.m());
    QSignalSpy refresh(&w, &frmDisplayPrefs::Refresh_DPrefs);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w) || true);
    w.txtMachName()->setFocus();
    w.txtMachName()->selectAll();
    QTest::keyClicks(w.txtMachName(), "Boiler feed pump number 2");
    // Return in the name field moves the focus on instead of accepting, so no refresh is sent and
    // the dialog stays open.
    QTest::keyClick(w.txtMachName(), Qt::Key_Return);
    QVERIFY(w.isVisible());
    QVERIFY(!w.txtMachName()->hasFocus());
    QCOMPARE(refresh.count(), 0);
    // The working copy holds the first 20 characters, while the field still shows everything
    // typed.
    QCOMPARE(w.WorkingCopy().Working().MachineName.str(), std::string("Boiler feed pump num"));
    QCOMPARE(w.txtMachName()->text(), QString("Boiler feed pump number 2"));
  }

  void prefsColourCancelAndCloseBoxChangeNothing() {
    SavedRotor p;
    // An invalid QColor from the colour dialog stands for Cancel.
    frmDisplayPrefs w(p.m(), nullptr, [](QWidget*) { return QColor(); });
    const QString face = w.cmdPlotBack(2)->styleSheet();
    w.cmdPlotBack_Click(2);
    QCOMPARE(w.cmdPlotBack(2)->styleSheet(), face);
    QCOMPARE(w.WorkingCopy().Working().GridColor, p.m().DisplayPrefs.GridColor);
    QSignalSpy help(&w, &frmDisplayPrefs::helpRequested);
    w.show();
    QTest::keyClick(&w, Qt::Key_F1);
    QCOMPARE(help.count(), 1);
    // F1 emits helpRequested once with 2.
    QCOMPARE(help.at(0).at(0).toInt(), 2);
    // Closing with the close box applies nothing, like Cancel.
    w.close();  // the close box: like Cancel
    QVERIFY(!w.Applied());
  }

  void prefsOpensBesideTheMainWindowWithTheRecord() {
    SavedRotor p;
    p.m().DisplayPrefs.MachineName = "Fan";
    p.m().DisplayPrefs.ReportViewer = 2;
    QWidget main;
    main.move(100, 50);
    frmDisplayPrefs w(p.m(), &main);
    // The dialog opens 21 pixels right and 21 pixels down from its parent's position.
    QCOMPARE(w.pos(), QPoint(121, 71));
    QCOMPARE(w.txtMachName()->text(), QString("Fan"));
    QVERIFY(w.optReport(2)->isChecked());
    QVERIFY(w.optFreq(0)->isChecked());
    QCOMPARE(w.cmdTrace(8)->text(), QString("8"));
    QCOMPARE(w.cmdPlotBack(0)->toolTip(), QString("Plot Border Color"));
  }

  void aboutShowsTheVersionAndStartsNothingWithoutATool() {
    SavedRotor p;
    RecordingLauncher launcher;
    // The stub launcher has nothing installed, so System Info can only report that it is
    // unavailable.
    frmAbout w(p.m(), nullptr, &launcher);
    QCOMPARE(w.windowTitle(), QString("About Orvella"));
    QCOMPARE(w.lblTitle()->text(), QString::fromStdString(AboutVersionText()));
    QCOMPARE(w.lblDisclaimer()->text(), QString::fromStdString(AboutDisclaimerText()));
    QCOMPARE(w.cmdSysInfo()->text(), QString("&System Info..."));
    QTest::mouseClick(w.cmdSysInfo(), Qt::LeftButton);
    QVERIFY(launcher.started.empty());
    QCOMPARE(p.f.ui.messages,
             std::vector<std::string>{"System Information Is Unavailable At This Time"});
  }

  // The program's own report window: read only, the file's path shown,
  // Copy puts the text on the clipboard, Save As writes the file's bytes
  // (CR LF kept) or says why not, Print prints through the chosen printer.
  void reportWindowShowsCopiesSavesAndPrints() {
    SavedRotor p;
    // The file mixes CR LF endings with a UTF-8 degree sign, so the checks can tell the displayed
    // text from the raw bytes.
    const QByteArray bytes = "Balance Report\r\nPlane 1:  12.5 g @ 40\xc2\xb0\r\n";
    const QString path = QString::fromStdString(p.f.Path("Rotor.txt"));
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    QString saveTo = QString::fromStdString(p.f.Path("copy.txt")), suggested;
    const QString pdf = QString::fromStdString(p.f.Path("printed.pdf"));
    QStringList warnings;
    ReportViewDialogs dialogs;
    dialogs.saveName = [&](QWidget*, const QString& s) {
      suggested = s;
      return saveTo;
    };
    dialogs.printer = [&](QWidget*, QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      return true;
    };
    dialogs.warn = [&](QWidget*, const QString& text) { warnings << text; };
    frmReportView w(path, nullptr, dialogs);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString shown = QString::fromUtf8("Balance Report\nPlane 1:  12.5 g @ 40\u00b0\n");
    QCOMPARE(w.txtReport()->toPlainText(), shown);
    QVERIFY(w.lblFile()->text().contains(path));
    // Typing into the read-only view leaves its text unchanged.
    QTest::keyClicks(w.txtReport(), "typed");
    QCOMPARE(w.txtReport()->toPlainText(), shown);

    QTest::mouseClick(w.cmdCopy(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), shown);

    QTest::mouseClick(w.cmdSaveAs(), Qt::LeftButton);
    // Save As suggests the report's own path and writes the original bytes, CR LF included.
    QCOMPARE(suggested, path);
    QFile copy(saveTo);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);
    saveTo = QString::fromStdString(p.f.Path("no/such/folder/copy.txt"));
    QTest::mouseClick(w.cmdSaveAs(), Qt::LeftButton);
    // A folder that does not exist produces a warning naming the target path.
    QCOMPARE(warnings, QStringList{"The report could not be saved to\n" + saveTo});

    QTest::mouseClick(w.cmdPrint(), Qt::LeftButton);
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    // The printer stub sends output to a PDF file, so the "%PDF-" header proves something was
    // printed.
    QVERIFY(printed.read(5) == "%PDF-");

    // PDF writes the report to a PDF file named after it, or says why not.
    QString pdfTo = QString::fromStdString(p.f.Path("report.pdf")), pdfSuggested;
    dialogs.pdfName = [&](QWidget*, const QString& s) {
      pdfSuggested = s;
      return pdfTo;
    };
    // A second window is built with the dialogs that now include pdfName.
    frmReportView withPdf(path, nullptr, dialogs);
    QTest::mouseClick(withPdf.cmdPdf(), Qt::LeftButton);
    QCOMPARE(pdfSuggested, path);
    QFile written(pdfTo);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(5) == "%PDF-");
    pdfTo = QString::fromStdString(p.f.Path("no/such/folder/report.pdf"));
    QTest::mouseClick(withPdf.cmdPdf(), Qt::LeftButton);
    // A failed PDF write gives the same warning as a failed save, naming the PDF path.
    QCOMPARE(warnings.back(), "The report could not be saved to\n" + pdfTo);
  }

  void reportWindowSaysWhenTheFileCannotBeRead() {
    SavedRotor p;
    const QString path = QString::fromStdString(p.f.Path("gone.txt"));
    frmReportView w(path);
    // A file that cannot be read leaves the view empty, explains why in the file label and
    // disables Save As.
    QVERIFY(w.lblFile()->text().startsWith("The report could not be read"));
    QVERIFY(w.txtReport()->toPlainText().isEmpty());
    QVERIFY(!w.cmdSaveAs()->isEnabled());
  }

  void waitCursorRestoresWhatWasThere() {
    // No wait cursor is active before any ClsWaitCursor exists.
    QCOMPARE(ClsWaitCursor::cursor(), ClsWaitCursor::kDefault);
    {
      ClsWaitCursor outer;
      // Constructing a ClsWaitCursor sets the hourglass as the application's override cursor.
      QCOMPARE(ClsWaitCursor::cursor(), ClsWaitCursor::kHourglass);
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
      // Switching to kDefault removes the override, as is done before a dialog, and kHourglass
      // puts it back afterwards.
      ClsWaitCursor::cursor(ClsWaitCursor::kDefault);  // before a dialog
      QVERIFY(QGuiApplication::overrideCursor() == nullptr);
      ClsWaitCursor::cursor(ClsWaitCursor::kHourglass);  // after it
      {
        ClsWaitCursor inner;
        // Show without a window grabs nothing.
        inner.Show();  // no window: no capture
        QVERIFY(QWidget::mouseGrabber() == nullptr);
      }
      // When the inner instance ends, the hourglass from before it is still in place.
      QCOMPARE(ClsWaitCursor::cursor(), ClsWaitCursor::kHourglass);
      QVERIFY(QGuiApplication::overrideCursor() != nullptr);
    }
    // When the outer instance ends, the default cursor returns and no override is left.
    QCOMPARE(ClsWaitCursor::cursor(), ClsWaitCursor::kDefault);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  }

  void waitCursorCapturesALiveWindowOnly() {
    QWidget w;
    {
      ClsWaitCursor hidden;
      // A widget that has never been shown is not grabbed.
      hidden.Show(&w);  // not shown: nothing to capture
      QVERIFY(QWidget::mouseGrabber() == nullptr);
    }
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    {
      ClsWaitCursor c;
      c.Show(&w);
      // An exposed widget receives the mouse grab, and it is released when the instance ends.
      QCOMPARE(QWidget::mouseGrabber(), &w);
    }
    QVERIFY(QWidget::mouseGrabber() == nullptr);
  }
};

}  // namespace orvella

// QTEST_MAIN creates the application and runs each private slot as a test; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(orvella::AuxiliaryWindowsTest)
#include "WindowsTest.moc"
