// The change log: the installed file beside the program, and a newer
// build's log from the mirrors of a local web server, with every way a
// mirror can fail leading to the next one.
#include <QScreen>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>

#include "httpimageserver.h"
#include "toolwindowstestsupport.h"

#include "toolwindows/changelogviewer.h"

class TestChangeLogViewer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void address_data();
    void address();
    void mirrors_data();
    void mirrors();
    void alphaMirrorAlone();
    void hostilePageLoadsNothing();
    void reopeningOnlyRaises();
    void closesWithItsParent();
    void localChangeLog();

private:
    QString textShown() const {
        ChangeLogViewer* v = ChangeLogViewer::onlineViewer();
        return v != nullptr ? v->textEdit()->toPlainText() : QString();
    }
    void writeMirrors(const QStringList& urls) {
        QByteArray ini = "[mirrors]\nsize=" + QByteArray::number(urls.size()) + "\n";
        for (int i = 0; i < urls.size(); ++i)
            ini += QByteArray::number(i + 1) + "\\mirror=m" + QByteArray::number(i) + "\n";
        for (int i = 0; i < urls.size(); ++i) ini += "[m" + QByteArray::number(i) + "]\nurl=" + urls.at(i).toUtf8() + "\n";
        m_folders->writeProgramFile("mirrors.ini", ini);
    }

    std::unique_ptr<ToolWindowsFolders> m_folders;
    std::unique_ptr<HttpImageServer> m_web;
};

void TestChangeLogViewer::init() {
    m_folders = std::make_unique<ToolWindowsFolders>();
    m_web = std::make_unique<HttpImageServer>();
}

void TestChangeLogViewer::cleanup() {
    delete ChangeLogViewer::onlineViewer();
    delete ChangeLogViewer::localViewer();
    m_web.reset();
    m_folders.reset();
}

void TestChangeLogViewer::address_data() {
    QTest::addColumn<QString>("mirror");
    QTest::addColumn<QString>("address");
    QTest::newRow("no slash") << "http://h/logs" << "http://h/logs/123/changelog_client.txt";
    QTest::newRow("slash kept single") << "http://h/logs/" << "http://h/logs/123/changelog_client.txt";
}

void TestChangeLogViewer::address() {
    QFETCH(QString, mirror);
    QFETCH(QString, address);
    QCOMPARE(ChangeLogViewer::changeLogAddress(mirror, "123"), address);
}

// Each way a mirror fails: alone, it ends in the failure text (the mirror
// asked once); beside a good mirror, whatever order the random pick takes,
// the good text ends up shown.
void TestChangeLogViewer::mirrors_data() {
    QTest::addColumn<int>("badKind");
    QTest::addColumn<bool>("withGood");
    const QList<QPair<QByteArray, int>> kinds{{"not found", -1},
                                              {"document has moved page", int(HttpImageServer::Normal)},
                                              {"302, its target never asked", int(HttpImageServer::Redirect)},
                                              {"slow body cut by the timer", int(HttpImageServer::Slow)},
                                              {"headers only", int(HttpImageServer::Held)},
                                              {"reset mid-body", int(HttpImageServer::ResetMidBody)},
                                              {"body above 1 MiB", int(HttpImageServer::Endless)}};
    for (const auto& [name, kind] : kinds) {
        QTest::newRow(name + ", alone") << kind << false;
        QTest::newRow(name + ", then a good one") << kind << true;
    }
}

void TestChangeLogViewer::mirrors() {
    QFETCH(int, badKind);
    QFETCH(bool, withGood);
    const QString expected = withGood ? QString("All changes of 7") : QString("Failed to load changelog.");
    m_web->addRoute("/good/7/changelog_client.txt", HttpImageServer::text("All changes of 7"));
    if (badKind == HttpImageServer::Normal)
        m_web->addRoute("/bad/7/changelog_client.txt",
                        HttpImageServer::text("<p>The document has moved <a href=x>here</a></p>"));
    else if (badKind == HttpImageServer::Redirect)
        m_web->addRoute("/bad/7/changelog_client.txt",
                        HttpImageServer::redirect(m_web->url("/elsewhere").toUtf8()));
    else if (badKind >= 0)
        m_web->addRoute("/bad/7/changelog_client.txt",
                        HttpImageServer::text(QByteArray(64, 'x'), HttpImageServer::Kind(badKind)));
    m_web->addRoute("/elsewhere", HttpImageServer::text("must not be shown"));
    // A mirror that is not a web address is never asked.
    QStringList mirrors{m_web->url("/bad"), "file:///etc"};
    if (withGood) mirrors << m_web->url("/good/");
    writeMirrors(mirrors);
    QWidget parent;
    ChangeLogViewer::showChangeLogForVersion(&parent, "7");
    QTRY_COMPARE_WITH_TIMEOUT(textShown(), expected, 15000);
    if (withGood) {
        QVERIFY(m_web->requests("/bad/7/changelog_client.txt") <= 1);
        QCOMPARE(m_web->requests("/good/7/changelog_client.txt"), 1);
    } else {
        QCOMPARE(m_web->requests("/bad/7/changelog_client.txt"), 1);
    }
    QCOMPARE(m_web->requests("/elsewhere"), 0);
}

// "update.ini"'s alpha address is the only mirror: its failure ends the
// search without looking at "mirrors.ini".
void TestChangeLogViewer::alphaMirrorAlone() {
    m_web->addRoute("/good/9/changelog_client.txt", HttpImageServer::text("from mirrors.ini"));
    writeMirrors({m_web->url("/good")});
    m_folders->writeProgramFile("update.ini", ("[Channel]\nalpha=" + m_web->url("/alpha")).toUtf8());
    QWidget parent;
    ChangeLogViewer::showChangeLogForVersion(&parent, "9");
    QTRY_COMPARE_WITH_TIMEOUT(textShown(), QString("Failed to load changelog."), 10000);
    QCOMPARE(m_web->requests("/alpha/9/changelog_client.txt"), 1);
    QCOMPARE(m_web->requests("/good/9/changelog_client.txt"), 0);
}

// A page naming local files (one of them a FIFO, which would block a
// reader) is shown without loading any of them.
void TestChangeLogViewer::hostilePageLoadsNothing() {
    QTemporaryDir dir;
    const QString fifo = dir.path() + "/fifo";
    QCOMPARE(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QByteArray page = "<html><body><b>Changes</b><img src=\"file://" + fifo.toUtf8() + "\"><img src=\"" +
                            fifo.toUtf8() + "\"><style>@import url(file://" + fifo.toUtf8() +
                            ");</style></body></html>";
    HttpImageServer::Route route = HttpImageServer::text(page);
    route.contentType = "text/html";
    m_web->addRoute("/m/5/changelog_client.txt", route);
    writeMirrors({m_web->url("/m")});
    QWidget parent;
    ChangeLogViewer::showChangeLogForVersion(&parent, "5");
    QTRY_VERIFY_WITH_TIMEOUT(textShown().startsWith("Changes"), 10000);
    QVERIFY(ChangeLogViewer::onlineViewer()->textEdit()->isReadOnly());
}

void TestChangeLogViewer::reopeningOnlyRaises() {
    m_web->addRoute("/m/5/changelog_client.txt", HttpImageServer::text("five"));
    writeMirrors({m_web->url("/m")});
    QWidget parent;
    ChangeLogViewer::showChangeLogForVersion(&parent, "5");
    QTRY_COMPARE_WITH_TIMEOUT(textShown(), QString("five"), 10000);
    ChangeLogViewer* first = ChangeLogViewer::onlineViewer();
    ChangeLogViewer::showChangeLogForVersion(&parent, "6");
    QCOMPARE(ChangeLogViewer::onlineViewer(), first);
    QCOMPARE(m_web->requests("/m/6/changelog_client.txt"), 0);
    QCOMPARE(m_web->requests("/m/5/changelog_client.txt"), 1);
}

void TestChangeLogViewer::closesWithItsParent() {
    auto* parent = new QWidget;
    ChangeLogViewer::showChangeLogForVersion(parent, "1");
    QVERIFY(ChangeLogViewer::onlineViewer() != nullptr);
    delete parent;
    QVERIFY(ChangeLogViewer::onlineViewer() == nullptr);
}

void TestChangeLogViewer::localChangeLog() {
    QWidget parent;
    // Missing file: an empty view.
    ChangeLogViewer::showChangeLog(&parent);
    ChangeLogViewer* viewer = ChangeLogViewer::localViewer();
    QVERIFY(viewer != nullptr);
    QCOMPARE(viewer->textEdit()->toPlainText(), QString());
    QCOMPARE(viewer->windowTitle(), QString("Changelog"));
    const QSize before = viewer->size();
    // Latin-1 up to the first zero byte; every call reads the file again.
    m_folders->writeProgramFile("changelog.txt", QByteArray("caf\xe9 1.0\n\0hidden", 16));
    ChangeLogViewer::showChangeLog(&parent);
    QCOMPARE(ChangeLogViewer::localViewer(), viewer);
    QCOMPARE(viewer->textEdit()->toPlainText(), QString::fromUtf8("caf\u00e9 1.0\n"));
    QVERIFY(viewer->size() != before);
    // A line wider than the screen: the window keeps to the screen.
    m_folders->writeProgramFile("changelog.txt", QByteArray(5000, 'w'));
    ChangeLogViewer::showChangeLog(&parent);
    QVERIFY(viewer->width() <= viewer->screen()->availableGeometry().width());
    // A change log longer than a mirror's answer may be is shown whole.
    QByteArray longLog(ChangeLogViewer::kMaxBodyBytes + 100, 'a');
    longLog.append("last line");
    m_folders->writeProgramFile("changelog.txt", longLog);
    ChangeLogViewer::showChangeLog(&parent);
    QVERIFY(viewer->textEdit()->toPlainText().endsWith(QString("last line")));
    // A FIFO in its place is not opened.
    QFile::remove(m_folders->programDir() + "changelog.txt");
    QCOMPARE(mkfifo((m_folders->programDir() + "changelog.txt").toLocal8Bit().constData(), 0600), 0);
    ChangeLogViewer::showChangeLog(&parent);
    QCOMPARE(viewer->textEdit()->toPlainText(), QString());
}

QTEST_MAIN(TestChangeLogViewer)
#include "tst_changelogviewer.moc"
