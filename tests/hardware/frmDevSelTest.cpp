/*
 * Tests for the hardware selection window. In each test a `testing::Bench` writes a device
 * configuration, a `DeviceSelection` is built over the bench's system object and command runner,
 * and `Load` is called before a `frmDevSel` is made over it. The window lists the devices, shows
 * the selected name and writes the operator's choice back into the selection's `SelResult`,
 * `SelDeviceName` and `SelDeviceKind`. The last test runs the window modally through
 * `QtDeviceSelector` instead.
 */
#include "acquisition/ui/frmDevSel.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "tests/hardware/HardwareFixture.h"

namespace orvella {

class frmDevSelTest : public QObject {
  Q_OBJECT

 private slots:
  void ListsSupportedDevicesAndAccepts() {
    testing::Bench b;
    // Three entries are configured, but the list below ends up with only two rows, so the logger
    // entry is not offered.
    b.Configure({{"Logger", acqlink::kLogger16, {}, {}},
                 testing::Bench::DeviceFor(2, "A"),
                 testing::Bench::DeviceFor(5, "B")});
    DeviceSelection s(*b.path->SystemObject(), b.runner);
    s.Load();
    frmDevSel w(s, QIcon());
    QCOMPARE(w.windowTitle(), QString("Select Hardware From Configuration List"));
    QCOMPARE(w.lbDevices->count(), 2);
    // The first row is selected when the window opens, so its name shows and OK is enabled.
    QCOMPARE(w.lblSelDev->text(), QString("A"));
    QVERIFY(w.btnOk->isEnabled());
    QCOMPARE(w.btnConfig->text(), QString("&Run Alk Configuration "));
    w.lbDevices->setCurrentRow(1);
    QCOMPARE(w.lblSelDev->text(), QString("B"));
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
    // OK records a result of 1 together with the chosen device's name and the kind the bench gave
    // it.
    QCOMPARE(s.SelResult, 1);
    QCOMPARE(QString::fromStdString(s.SelDeviceName), QString("B"));
    QCOMPARE(s.SelDeviceKind, acqlink::kPellix3);
  }

  void NoDeviceShowsTheWarningAndTheUtilityButtonRunsIt() {
    testing::Bench b;
    b.Configure({});
    DeviceSelection s(*b.path->SystemObject(), b.runner);
    s.Load();
    frmDevSel w(s, QIcon());
    // The window must be shown here, because `isVisible` reports false for any widget whose window
    // has not been shown.
    w.show();
    QVERIFY(!w.lbDevices->isVisible());
    QVERIFY(w.lblWarn->isVisible());
    QCOMPARE(w.lblSelDev->text(), QString("None"));
    QVERIFY(!w.btnOk->isEnabled());
    QTest::mouseClick(w.btnConfig, Qt::LeftButton);
    // The utility button records a result of 2, runs exactly one command through the runner and
    // hides the window.
    QCOMPARE(s.SelResult, 2);
    QCOMPARE(b.runner.commands.size(), std::size_t{1});
    QVERIFY(!w.isVisible());
  }

  // The sound cards of the machine are listed; choosing one and adding it
  // configures an audio analyser that the list then offers, selected.
  void ListsSoundCardsAndAddsOneAsAnAnalyser() {
    testing::Bench b;
    b.Configure({testing::Bench::DeviceFor(2, "A")});
    DeviceSelection s(*b.path->SystemObject(), b.runner);
    // A fixed pair of cards replaces the machine's real capture devices. It is set before `Load`
    // and before the window is built.
    s.ListCapture = [] {
      return std::vector<acqlink::CaptureDeviceInfo>{
          {"hw:CARD=USB,DEV=0", "USB Audio CODEC", 2, 2, {44100, 48000}},
          {"hw:CARD=PCH,DEV=0", "HDA Intel PCH", 2, 12, {44100, 48000, 96000}}};
    };
    s.Load();
    frmDevSel w(s, QIcon());
    w.show();
    QCOMPARE(w.tvCapture->topLevelItemCount(), 2);
    QCOMPARE(w.tvCapture->topLevelItem(0)->text(1), QString("2 inputs"));
    QCOMPARE(w.tvCapture->topLevelItem(1)->text(2), QString("44100, 48000, 96000 Hz"));
    // Add stays disabled until a card row has been clicked.
    QVERIFY(!w.btnAddCapture->isEnabled());
    // Two rounds over both rows add four analysers, giving five devices with "A". The second add
    // of the Intel card is named "HDA Intel PCH (2)", and as the last one added it ends up
    // selected.
    for (int round = 0; round < 2; ++round) {
      for (int row : {0, 1}) {
        auto* item = w.tvCapture->topLevelItem(row);
        QTest::mouseClick(w.tvCapture->viewport(), Qt::LeftButton, {},
                          w.tvCapture->visualItemRect(item).center());
        QVERIFY(w.btnAddCapture->isEnabled());
        QTest::mouseClick(w.btnAddCapture, Qt::LeftButton);
      }
    }
    QCOMPARE(w.lbDevices->count(), 5);
    QCOMPARE(w.lblSelDev->text(), QString("HDA Intel PCH (2)"));
    // The devices file is read back to check that each add was written to disk.
    const auto devices = acqlink::ReadDevices(b.env->devicesPath);
    QCOMPARE(devices.size(), std::size_t{5});
    QCOMPARE(QString::fromStdString(devices[1].name), QString("USB Audio CODEC"));
    QCOMPARE(devices[1].kind, acqlink::kAudioInterface);
    QCOMPARE(QString::fromStdString(devices[1].pcm), QString("hw:CARD=USB,DEV=0"));
    QCOMPARE(devices[1].inputs, 2);
    QCOMPARE(devices[2].inputs, acqlink::kDefaultAudioInputs);  // 12 inputs: the first two
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
    QCOMPARE(s.SelResult, 1);
    QCOMPARE(QString::fromStdString(s.SelDeviceName), QString("HDA Intel PCH (2)"));
    QCOMPARE(s.SelDeviceKind, acqlink::kAudioInterface);
  }

  void SelectorRunsTheWindowModally() {
    testing::Bench b;
    b.Configure({testing::Bench::DeviceFor(2, "A")});
    QtDeviceSelector selector;
    DeviceSelection s(*b.path->SystemObject(), b.runner);
    s.Load();
    // `ShowModal` blocks in its own event loop. This queued call runs inside that loop and presses
    // Cancel, which records a result of 0.
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<frmDevSel*>(w)) QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    selector.ShowModal(s);
    QCOMPARE(s.SelResult, 0);
  }
};

}  // namespace orvella

QTEST_MAIN(orvella::frmDevSelTest)
#include "frmDevSelTest.moc"
