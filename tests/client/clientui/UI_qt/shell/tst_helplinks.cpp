// The Help menu's web entries of the main window: each opens the program's
// own address through the link opener. Once with a desktop handler double,
// once with the desktop's own handler on a private X server, where Qt hands
// the address to "xdg-open" — a stub on PATH here that records it.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/settings/settingsdatabase.h"
#include "shell/linkopener.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/weblinks.h"

namespace {

QAction* actionByText(QWidget* window, const QString& text) {
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace

class HelpLinksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { LinkOpener::resetToDefaults(); }
    void eachEntryOpensItsAddress_data();
    void eachEntryOpensItsAddress();
    void desktopHandlerGetsTheAddress();

private:
    QTemporaryDir m_config;
    QTemporaryDir m_bin;
    QPointer<MainWindow> m_window;
};

void HelpLinksTest::initTestCase() {
    QVERIFY(m_config.isValid() && m_bin.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    // The desktop's handler: a stub that writes its argument to a file.
    QFile stub(m_bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(stub.open(QIODevice::WriteOnly));
    stub.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    stub.close();
    QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ":" + qgetenv("PATH"));
    // No desktop session: Qt uses xdg-open.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("KDE_FULL_SESSION");
    qunsetenv("GNOME_DESKTOP_SESSION_ID");

    MainWindowSeams::current() = MainWindowSeams();
    MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
    m_window = new MainWindow;
    QVERIFY(m_window != nullptr);
}

void HelpLinksTest::cleanupTestCase() { delete m_window.data(); }

void HelpLinksTest::eachEntryOpensItsAddress_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("address");
    QTest::newRow("webpage") << QStringLiteral("Visit Vocamesh &Webpage") << QString::fromLatin1(weblinks::kWebsite);
    QTest::newRow("forum") << QStringLiteral("Visit Vocamesh &Support Forum")
                           << QString::fromLatin1(weblinks::kSupportForum);
    QTest::newRow("tutorials") << QStringLiteral("Visit Vocamesh &Tutorials") << QString::fromLatin1(weblinks::kTutorials);
    QTest::newRow("rent a server") << QStringLiteral("&Rent own Vocamesh Server")
                                   << QString::fromLatin1(weblinks::kRentAServer);
}

void HelpLinksTest::eachEntryOpensItsAddress() {
    QFETCH(QString, entry);
    QFETCH(QString, address);
    QStringList opened;
    LinkOpener::setDesktopOpener([&opened](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    QAction* action = actionByText(m_window, entry);
    QVERIFY2(action != nullptr, qPrintable(entry));
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(opened, QStringList{address});
    // The program's own web pages, over https.
    QCOMPARE(QUrl(address).scheme(), QStringLiteral("https"));
}

void HelpLinksTest::desktopHandlerGetsTheAddress() {
    QAction* action = actionByText(m_window, QStringLiteral("Visit Vocamesh &Webpage"));
    QVERIFY(action != nullptr);
    action->trigger();
    QFile opened(m_bin.filePath(QStringLiteral("opened.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(opened.exists() && opened.size() > 0, 20000);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(opened.readAll()).trimmed(), QString::fromLatin1(weblinks::kWebsite));
}

QTEST_MAIN(HelpLinksTest)
#include "tst_helplinks.moc"
