// The overlay monitor on a platform without the overlay, and the overlay
// entry of the badges on a real server view logged in to the loopback
// server through the real library: what the own client sends (from the
// first clientinit on), what another client's badges say, and his overlay
// mark in the tab's channel tree.

#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "foundation/uilog.h"
#include "liveviewfixture.h"
#include "toolwindows/overwolf.h"
#include "toolwindows/toolwindowsseams.h"
#include "tree/treedelegate.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeseams.h"
#include "tree/treeview.h"

using Overwolf::OverwolfMonitor;

namespace {

struct LogLine {
    int level = 0;
    QString text;
    QString channel;
};

// The badges value of every clientupdate the server got that carries one.
QStringList sentBadges(const liveview::LiveView& live) {
    QStringList out;
    for (const auto& c : live.commands("clientupdate"))
        if (const auto value = c.get("client_badges")) out << QString::fromStdString(*value);
    return out;
}

}  // namespace

class TestOverwolf : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<liveview::LiveView> m_live;
    QList<LogLine> m_log;
    anyID m_nextFake = 40;
    TreeOverlayProgramSeam m_treeOverlay;

    // A client with these badges ("<none>": none at all) joins the own
    // channel; his id once the library knows him, 0 when not.
    anyID joinWithBadges(const QString& badges) {
        uint64 channel = 0;
        if (vmxclient_getChannelOfClient(m_live->handler(), m_live->ownId(), &channel) != 0) return 0;
        const anyID clid = m_nextFake++;
        vmx::loopback::Properties extra;
        if (badges != QLatin1String("<none>")) extra.push_back({"client_badges", badges.toStdString()});
        if (!m_live->server->scriptJoin({clid, channel, "Badge " + std::to_string(clid)}, extra)) return 0;
        const bool seen = QTest::qWaitFor(
            [&] {
                char* name = nullptr;
                const bool known =
                    vmxclient_getClientVariableAsString(m_live->handler(), clid, client_nickname, &name) == 0;
                if (name) vmxclient_freeMemory(name);
                return known && m_live->view->treeModel()->getClientItem(clid) != nullptr;
            },
            20000);
        return seen ? clid : 0;
    }
    static bool hasMark(const QList<TreeIconInfo>& icons) {
        return icons.contains(TreeIconInfo{QStringLiteral("16x16_overwolf.png"), QStringLiteral("Using Overwolf")});
    }

    QList<LogLine> overlayLines() const {
        QList<LogLine> out;
        for (const LogLine& l : m_log)
            if (l.channel == QLatin1String("Overwolf")) out << l;
        return out;
    }
    // Sets the own badges through the library and waits until the server
    // has them, so the next change is measured from here.
    bool sendOwnBadges(const QString& badges) {
        const int before = sentBadges(*m_live).size();
        if (vmxclient_setClientSelfVariableAsString(m_live->handler(), client_badges, badges.toUtf8().constData()) != 0)
            return false;
        const unsigned int flushed = vmxclient_flushClientSelfUpdates(m_live->handler(), nullptr);
        if (flushed != ERROR_ok) return false;
        // The own reading follows the server's answer.
        return QTest::qWaitFor(
            [&] {
                const QStringList sent = sentBadges(*m_live);
                return sent.size() > before && sent.last() == badges && readOwnBadges() == badges;
            },
            20000);
    }
    QString readOwnBadges() const {
        char* text = nullptr;
        if (vmxclient_getClientVariableAsString(m_live->handler(), m_live->ownId(), client_badges, &text) != 0)
            return QStringLiteral("<unreadable>");
        const QString out = QString::fromUtf8(text != nullptr ? text : "");
        if (text != nullptr) vmxclient_freeMemory(text);
        return out;
    }

private slots:
    void initTestCase() {
        m_config = std::make_unique<QTemporaryDir>();
        SettingsDatabase::destroy();
        useConfigFolder(m_config->path());
        QVERIFY(SettingsDatabase::instance() != nullptr);
        liveview::Process::get();
        m_live = std::make_unique<liveview::LiveView>();
        // The tab's badges go through the tool windows as the program puts
        // them in, from the connect on.
        ServerViewSeams::current().toolWindows = std::make_shared<ServerViewToolWindowsProgramSeam>();
        // The tree reads the marks as the program has it.
        treeseams::setOverlay(&m_treeOverlay);
        QVERIFY(m_live->connect());
        uilog::setObserverForTesting(
            [this](int level, const QString& text, const QString& channel) { m_log << LogLine{level, text, channel}; });
    }
    void cleanupTestCase() {
        uilog::setObserverForTesting({});
        m_live.reset();
        ServerViewSeams::current().toolWindows.reset();
        treeseams::setOverlay(nullptr);
    }
    void init() { m_log.clear(); }

    // The monitor is made and goes like any, but watches nothing: no
    // install folder, no start, the installer missing is only logged.
    void monitorWithoutOverlay() {
        QCOMPARE(OverwolfMonitor::instance(), nullptr);
        OverwolfMonitor::createInstance();
        OverwolfMonitor* monitor = OverwolfMonitor::instance();
        QVERIFY(monitor != nullptr);
        OverwolfMonitor::createInstance();
        QCOMPARE(OverwolfMonitor::instance(), monitor);
        QSignalSpy startStop(monitor, &OverwolfMonitor::overwolfStartStop);
        QSignalSpy hooked(monitor, &OverwolfMonitor::overwolfHooked);

        QCOMPARE(OverwolfMonitor::installFolder(), QString());
        QVERIFY(!OverwolfMonitor::isInstalled());
        OverwolfMonitor::startOverwolf();
        QVERIFY(overlayLines().isEmpty());
        OverwolfMonitor::installOverwolf();
        const QList<LogLine> lines = overlayLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).level, int(LogLevel_INFO));
        QCOMPARE(lines.at(0).text, QStringLiteral("Overlay not available on this platform"));

        QCoreApplication::processEvents();
        QCOMPARE(startStop.count(), 0);
        QCOMPARE(hooked.count(), 0);
        OverwolfMonitor::destroyInstance();
        QCOMPARE(OverwolfMonitor::instance(), nullptr);
        OverwolfMonitor::destroyInstance();  // twice is harmless
    }

    // The main window's seam reaches the same monitor.
    void programSeam() {
        ToolWindowsProgramSeam seam;
        seam.createOverlayMonitor();
        QVERIFY(OverwolfMonitor::instance() != nullptr);
        QVERIFY(!seam.isOverlayInstalled());
        seam.installOverlay();
        QCOMPARE(overlayLines().size(), 1);
        seam.destroyOverlayMonitor();
        QCOMPARE(OverwolfMonitor::instance(), nullptr);
    }

    // Before the connection the tab put the entry alone into its badges:
    // the server hears it in the login.
    void loginCarriesTheOwnEntry() {
        const auto init = m_live->commands("clientinit");
        QCOMPARE(init.size(), 1);
        QCOMPARE(QString::fromStdString(init.at(0).get("client_badges").value_or("<none>")), QStringLiteral("Overwolf=0"));
    }

    // The own badges as the server has them, and what it gets after the
    // update (the same text: nothing is sent).
    void ownBadges_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("sent");
        QTest::newRow("entry with the other value, in its place") << "A=1:overwolf=1:b=2" << "a=1:Overwolf=0:b=2";
        QTest::newRow("entry in capitals with the other value") << "OVERWOLF=1" << "Overwolf=0";
        QTest::newRow("right value already: unchanged") << "overwolf=0:x=1" << "overwolf=0:x=1";
        QTest::newRow("right value in capitals: only lower-cased") << "OverWolf=0" << "overwolf=0";
        QTest::newRow("no entry: appended") << "foo=1" << "foo=1:Overwolf=0";
        QTest::newRow("empty badges: one empty entry") << "" << ":Overwolf=0";
        QTest::newRow("second = is no entry") << "overwolf=1=2" << "overwolf=1=2:Overwolf=0";
        QTest::newRow("prefix before the name is no entry") << "xoverwolf=1" << "xoverwolf=1:Overwolf=0";
        QTest::newRow("value with more digits is replaced") << "overwolf=10" << "Overwolf=0";
        QTest::newRow("every entry replaced") << "overwolf=1:overwolf=0:overwolf=2" << "Overwolf=0:overwolf=0:Overwolf=0";
        QTest::newRow("empty entries kept") << "a::b" << "a::b:Overwolf=0";
    }
    void ownBadges() {
        QFETCH(QString, before);
        QFETCH(QString, sent);
        // From a text of its own, so that `before` is a change the server hears.
        QVERIFY(sendOwnBadges(QStringLiteral("row=") + QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(sendOwnBadges(before));
        const int counted = sentBadges(*m_live).size();
        OverwolfMonitor::updateOwnBadges(m_live->handler(), m_live->ownId());
        // A marker after it: whatever the update sent arrived before it.
        QVERIFY(sendOwnBadges(QStringLiteral("marker")));
        const QStringList after = sentBadges(*m_live).mid(counted);
        if (sent == before)
            QCOMPARE(after, QStringList{QStringLiteral("marker")});
        else
            QCOMPARE(after, (QStringList{sent, QStringLiteral("marker")}));
        QVERIFY(overlayLines().isEmpty());
    }

    // Without a known own id, or when the own badges cannot be read, the
    // entry alone is sent; read and write failures are logged with the code.
    void ownBadgesWithoutReading_data() {
        QTest::addColumn<int>("ownId");
        QTest::addColumn<QString>("warning");
        QTest::newRow("own id not yet known") << 0 << QString();
        QTest::newRow("own id the library does not know")
            << 65000 << QStringLiteral("Failed to query badges flag: %1").arg(ERROR_invalid_clientid);
    }
    void ownBadgesWithoutReading() {
        QFETCH(int, ownId);
        QFETCH(QString, warning);
        QVERIFY(sendOwnBadges(QStringLiteral("kept=1")));
        const int counted = sentBadges(*m_live).size();
        OverwolfMonitor::updateOwnBadges(m_live->handler(), anyID(ownId));
        QVERIFY(QTest::qWaitFor([&] { return sentBadges(*m_live).size() > counted; }, 20000));
        QCOMPARE(sentBadges(*m_live).mid(counted), QStringList{QStringLiteral("Overwolf=0")});
        const QList<LogLine> lines = overlayLines();
        if (warning.isEmpty()) {
            QVERIFY(lines.isEmpty());
        } else {
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines.at(0).level, int(LogLevel_WARNING));
            QCOMPARE(lines.at(0).text, warning);
        }
    }
    void ownBadgesOfAnUnknownConnection() {
        OverwolfMonitor::updateOwnBadges(987654, 0);
        const QList<LogLine> lines = overlayLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).level, int(LogLevel_WARNING));
        QVERIFY2(lines.at(0).text.startsWith(QStringLiteral("Error setting client badges flag: ")),
                 qPrintable(lines.at(0).text));
        QVERIFY(lines.at(0).text != QStringLiteral("Error setting client badges flag: 0"));
    }

    // Another client's badges as the server announces them.
    void otherClient_data() {
        QTest::addColumn<QString>("badges");  // "<none>": no badges at all
        QTest::addColumn<bool>("hasOverlay");
        QTest::newRow("overlay on") << "overwolf=1" << true;
        QTest::newRow("overlay off") << "overwolf=0" << false;
        QTest::newRow("capitals") << "Overwolf=1" << true;
        QTest::newRow("among others") << "a=2:overwolf=1:b=3" << true;
        QTest::newRow("first entry decides") << "overwolf=0:overwolf=1" << false;
        QTest::newRow("more digits") << "overwolf=11" << false;
        QTest::newRow("prefix before the name") << "xoverwolf=1" << false;
        QTest::newRow("second =") << "overwolf=1=1" << false;
        QTest::newRow("no entry") << "foo=1" << false;
        QTest::newRow("no badges") << "<none>" << false;
    }
    void otherClient() {
        QFETCH(QString, badges);
        QFETCH(bool, hasOverlay);
        const anyID clid = joinWithBadges(badges);
        QVERIFY(clid != 0);
        QCOMPARE(OverwolfMonitor::clientHasOverwolf(m_live->handler(), clid), hasOverlay);
        // The tab's tree shows the same as his mark, while the design
        // option lets it.
        TreeItem* item = m_live->view->treeModel()->getClientItem(clid);
        TreeDelegate* delegate = m_live->view->treeView()->treeDelegate();
        QCOMPARE(hasMark(delegate->getClientIcons(item)), hasOverlay);
        TreeDelegate::setEnableOverwolfIcons(false);
        QVERIFY(!hasMark(delegate->getClientIcons(item)));
        TreeDelegate::setEnableOverwolfIcons(true);
        QVERIFY(overlayLines().isEmpty());
    }

    // The mark is painted at the row's right edge as a clickable icon; a
    // double click on it offers the overlay's installer (none here, which
    // is logged) instead of the client's usual double click.
    void markInThePaintedTree() {
        const anyID clid = joinWithBadges(QStringLiteral("Overwolf=1"));
        QVERIFY(clid != 0);
        m_live->view->resize(700, 500);
        m_live->view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_live->view));
        TreeView* tree = m_live->view->treeView();
        tree->expandAll();
        TreeItem* item = m_live->view->treeModel()->getClientItem(clid);
        const QModelIndex index = m_live->view->treeModel()->indexOf(item);
        tree->scrollTo(index);
        const QImage painted = tree->viewport()->grab().toImage();
        const TreeIconPosition mark = item->getIconPositions().value(IconOverwolf);
        QCOMPARE(mark.kind, int(IconOverwolf));
        const QRect row = tree->visualRect(index);
        QVERIFY2(row.contains(QPoint(mark.x, mark.y + 8)), qPrintable(QStringLiteral("%1,%2").arg(mark.x).arg(mark.y)));
        // Without the option the same square is plain row.
        TreeDelegate::setEnableOverwolfIcons(false);
        const QImage plain = tree->viewport()->grab().toImage();
        TreeDelegate::setEnableOverwolfIcons(true);
        const QRect square(mark.x, mark.y, 16, 16);
        QVERIFY(painted.copy(square) != plain.copy(square));
        // The first click of a double click makes the row current.
        tree->setCurrentIndex(index);
        tree->viewport()->grab();  // the mark is clickable again

        QSignalSpy doubleClicked(tree, &TreeView::clientDoubleClicked);
        m_log.clear();
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(mark.x + 8, mark.y + 8));
        QCOMPARE(doubleClicked.count(), 0);
        const QList<LogLine> lines = overlayLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).text, QStringLiteral("Overlay not available on this platform"));
    }
    void unknownClientHasNoOverlay() {
        QVERIFY(!OverwolfMonitor::clientHasOverwolf(m_live->handler(), 65001));
        const QList<LogLine> lines = overlayLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).level, int(LogLevel_WARNING));
        QCOMPARE(lines.at(0).text, QStringLiteral("Failed to query badges flag: %1").arg(ERROR_invalid_clientid));
    }
};

QTEST_MAIN(TestOverwolf)
#include "tst_overwolf.moc"
