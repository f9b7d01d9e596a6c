// The main window on a real X server with the stand-ins at every seam: it
// comes up on screen with its menus and tool bar and leaves a screenshot in
// the build tree for a person to look at.

#include "shell/mainwindow.h"
#include "shell/seams/evtconverterseam.h"
#include "shell/seams/serverviewmanager.h"
#include "foundation/settings/settingsdatabase.h"

#include <QDir>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

class MainWindowScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        QVERIFY(SettingsDatabase::instance() != nullptr);
    }

    void showsOnScreenWithStandIns() {
        MainWindowSeams::current() = MainWindowSeams();
        auto converter = std::make_shared<StandInEvtConverter>();
        MainWindowSeams::current().evtConverter = converter;
        QStringList warnings;
        MainWindowSeams::current().warningBox = [&warnings](QWidget*, const QString& text) { warnings << text; };

        QPointer<MainWindow> w = new MainWindow;
        // The stand-in brought the real library up.
        QCOMPARE(converter->lastInitResult(), 0u);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(warnings.isEmpty());
        QVERIFY(w->menuBar()->isVisible());
        QVERIFY(w->findChild<QToolBar*>()->isVisible());
        QVERIFY(w->serverViewManager()->getCurrentServerView() != nullptr);

        const QString folder = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(folder));
        // Let the first paint settle before grabbing the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!w->grab().isNull(), 10000);
        const QPixmap shot = w->screen()->grabWindow(w->winId());
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(folder + QStringLiteral("/mainwindow.png")));

        delete w.data();
        QVERIFY(w.isNull());
    }

private:
    QTemporaryDir m_config;
};

QTEST_MAIN(MainWindowScreenTest)
#include "tst_mainwindowscreen.moc"
