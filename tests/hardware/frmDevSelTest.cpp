#include "frmDevSel.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "HardwareFixture.h"

namespace orvella {

class frmDevSelTest : public QObject {
  Q_OBJECT

 private slots:
  void ListsSupportedDevicesAndAccepts() {
    testing::Bench b;
    b.Configure({{"Logger", acqlink::kLogger16, {}, {}},
                 testing::Bench::DeviceFor(2, "A"),
                 testing::Bench::DeviceFor(5, "B")});
    DeviceSelection s(*b.path->SystemObject(), b.runner);
    s.Load();
    frmDevSel w(s, QIcon());
    QCOMPARE(w.windowTitle(), QString("Select Hardware From Configuration List"));
    QCOMPARE(w.lbDevices->count(), 2);
    QCOMPARE(w.lblSelDev->text(), QString("A"));
    QVERIFY(w.btnOk->isEnabled());
    QCOMPARE(w.btnConfig->text(), QString("&Run Alk Configuration "));
    w.lbDevices->setCurrentRow(1);
    QCOMPARE(w.lblSelDev->text(), QString("B"));
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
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
    w.show();
    QVERIFY(!w.lbDevices->isVisible());
    QVERIFY(w.lblWarn->isVisible());
    QCOMPARE(w.lblSelDev->text(), QString("None"));
    QVERIFY(!w.btnOk->isEnabled());
    QTest::mouseClick(w.btnConfig, Qt::LeftButton);
    QCOMPARE(s.SelResult, 2);
    QCOMPARE(b.runner.commands.size(), std::size_t{1});
    QVERIFY(!w.isVisible());
  }

  void SelectorRunsTheWindowModally() {
    testing::Bench b;
    b.Configure({testing::Bench::DeviceFor(2, "A")});
    QtDeviceSelector selector;
    DeviceSelection s(*b.path->SystemObject(), b.runner);
    s.Load();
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
