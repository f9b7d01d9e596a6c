// The program as main() composes it, quit through the menu's Quit while its
// event loop runs, so that the loop returns as it does for a user and the
// application's aboutToQuit runs the end of the process-wide services in
// main()'s order. The other whole-program tests never run the loop and
// never see that end. What the end leaves:
// - the main window is gone before the services end (its teardown uses
//   them), and the whisper managers went with it;
// - the whisper history window the managers held stored its place, as
//   every window does when it goes; the client log data is ended;
// - the cache folder is emptied, as the user asked ("ClearCacheOnClose");
// - the notifications service is gone.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "audio/notifications.h"
#include "composedprogram.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "toolwindows/clientlogdata.h"
#include "whisper/whisperhistorywidget.h"
#include "whisper/whispermanager.h"
#include "whisper/whisperreceivemanager.h"
#include "widgets/improvedwidget.h"

namespace {

constexpr int kWaitMs = 30000;

}  // namespace

class TstProgramExit : public QObject {
    Q_OBJECT

private slots:
    void menuQuitEndsTheLoopAndTheServices();
};

void TstProgramExit::menuQuitEndsTheLoopAndTheServices() {
    QPointer<MainWindow> window = composedprogram::current()->window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // What an earlier run left in the cache.
    const QString cacheFile = ConfigLocation::configPath() + QStringLiteral("cache/icons/old.png");
    QVERIFY(QDir().mkpath(QFileInfo(cacheFile).path()));
    {
        QFile file(cacheFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
    }

    // The whisper lists in use, and the whisper history window of a
    // connection open at the quit.
    (void)ServerViewSeams::current().whisper->whisperLists();
    QVERIFY(WhisperManager::m_instance != nullptr);
    MainWindowSeams::current().whispers->showWhisperHistory(1);
    QPointer<QWidget> history;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("WhisperHistoryWidget") && w->isVisible()) history = w;
            return !history.isNull();
        }(),
        kWaitMs);
    QVERIFY(QTest::qWaitForWindowExposed(history));
    const QString historyKey = ImprovedWidget::geometryKey(QStringLiteral("WhisperHistoryWidget"));
    SettingsDatabase::instance()->remove(ImprovedWidget::settingsGroup(), historyKey);

    // Whether the window, and with it the whisper managers it ends, had
    // gone when the services' end began.
    bool chainRan = false;
    bool windowGoneFirst = false;
    bool whispersGoneFirst = false;
    const std::function<void()> chain = VMXApplication::beforeSingletonsDestroyed();
    VMXApplication::setBeforeSingletonsDestroyed([&, chain] {
        chainRan = true;
        windowGoneFirst = window.isNull();
        whispersGoneFirst = WhisperManager::m_instance == nullptr && WhisperReceiveManager::instance() == nullptr;
        if (chain) chain();
    });

    bool quitTriggered = false;
    QTimer::singleShot(0, window, [&] {
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == MainWindow::tr("&Quit")) {
                quitTriggered = true;
                action->trigger();
                return;
            }
    });
    // A quit that never ended the loop would hold the test for good: the
    // bound ends it and the checks below fail.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    bound.start(120000);
    const int code = composedprogram::current()->exec();
    bound.stop();
    QVERIFY(quitTriggered);
    QCOMPARE(code, 0);

    QVERIFY(chainRan);
    QVERIFY(windowGoneFirst);
    QVERIFY(whispersGoneFirst);
    QVERIFY(window.isNull());
    // The client log data ended with the window, after the library.
    QVERIFY(ClientLogData::instance() == nullptr);
    QVERIFY(WhisperManager::m_instance == nullptr);
    QVERIFY(WhisperReceiveManager::instance() == nullptr);
    QVERIFY(history.isNull());
    QVERIFY(SettingsDatabase::instance()->exists(ImprovedWidget::settingsGroup(), historyKey));
    QVERIFY(!QFileInfo::exists(cacheFile));
    QVERIFY(Notifications::existingInstance() == nullptr);
}

int main(int argc, char** argv) {
    return composedprogram::run<TstProgramExit>(argc, argv, [](SettingsDatabase& settings) {
        settings.setValue(QStringLiteral("Application"), QStringLiteral("ClearCacheOnClose"), true);
        // A plain secrets file: a user who has started the program before,
        // so no first-start setup wizard comes up.
        QFile secrets(ConfigLocation::configPath() + QStringLiteral("vmxclientui_qt.secrets.conf"));
        (void)secrets.open(QIODevice::WriteOnly);
    });
}

#include "tst_programexit.moc"
