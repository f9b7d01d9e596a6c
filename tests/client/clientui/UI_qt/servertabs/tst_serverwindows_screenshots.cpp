// Pictures of the per-server windows on a private X server, filled from a
// live connection: <build>/screenshots/serverconnectioninfo.png,
// clientconnectioninfo.png and virtualserveredit.png.

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QtTest>

#include "connectioninfodialog.h"
#include "serverconnectioninfodialog.h"
#include "serverwindowsfixture.h"
#include "virtualservereditdialog.h"

using serverwindows::Fixture;
using serverwindows::textOf;

namespace {

// Saves the window's picture; fails on a blank one.
void save(QWidget* window, const QString& name)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(200);
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    const QImage shot = window->grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.width() > 100 && shot.height() > 100);
    const QString path = folder + QLatin1Char('/') + name;
    QVERIFY(shot.save(path));
    qInfo("Screenshot: %s", qPrintable(path));
}

}  // namespace

class TestServerWindowsScreenshots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { liveview::Process::get(); }

    void windows()
    {
        Fixture f;
        f.config.serverName = "A&B Server";
        f.config.serverConnectionInfo = {{"connection_ping", "48"}, {"connection_packetloss_total", "0.0123"}};
        f.config.connectionInfo = {{"connection_ping", "31"}, {"connection_ping_deviation", "0.42"}};
        f.config.monthBytesDownloaded = 3 * 1048576;
        // No permissions told yet: the editor keeps every field enabled.
        f.permissions->table->known = false;
        QVERIFY(f.connect());
        QVERIFY(f.connectOther());

        f.windows().showServerConnectionInfo(f.handler());
        QPointer<ServerConnectionInfoDialog> server = ServerConnectionInfoDialog::instance(f.handler());
        QVERIFY(QTest::qWaitFor([&] { return server && server->isVisible(); }, 20000));
        save(server, QStringLiteral("serverconnectioninfo.png"));
        server->close();

        f.windows().showClientConnectionInfo(f.view, f.otherId(), QStringLiteral("Other Tester"));
        QPointer<ConnectionInfoDialog> client = ConnectionInfoDialog::instance(f.handler(), f.otherId());
        QVERIFY(QTest::qWaitFor(
            [&] { return !textOf(client, QStringLiteral("bandwidthLastMinuteOut_3")).isEmpty(); }, 20000));
        save(client, QStringLiteral("clientconnectioninfo.png"));
        client->close();

        f.windows().showVirtualServerEditDialog(f.view);
        QPointer<VirtualServerEditDialog> editor = VirtualServerEditDialog::instance(f.handler());
        QVERIFY(QTest::qWaitFor([&] { return editor && editor->form().vserverNameLineEdit->text() == "A&B Server"; },
                                20000));
        editor->form().moreButton->click();
        QVERIFY(editor->form().advancedWidget->isVisible());
        editor->form().hostMessageLineEdit->setText(QStringLiteral("Welcome aboard"));
        editor->onCheckChanges();
        save(editor, QStringLiteral("virtualserveredit.png"));
        // Back to the small form, so the stored state does not leak into
        // other tests' settings (each test has its own home anyway).
        editor->form().moreButton->click();
        editor->close();
    }
};

QTEST_MAIN(TestServerWindowsScreenshots)
#include "tst_serverwindows_screenshots.moc"
