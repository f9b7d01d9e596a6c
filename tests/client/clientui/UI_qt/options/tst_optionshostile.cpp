// Text from a server or a sound pack on the options' pages: shown as the
// text it is, direction overrides closed, and nothing named in it read. A
// FIFO stands for a path whose read would block the interface; a watchdog
// frees a reader stuck in it, so a row that reads it fails instead of
// hanging.

#include <QApplication>
#include <QLabel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "notificationsservicedouble.h"
#include "settingsfolder.h"
#include "options/notificationssetup.h"
#include "options/subscriptionsdialog.h"

using namespace notificationroles;

class TestOptionsHostile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fifo;
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_armed = false;
    bool m_quit = false;
    std::atomic<bool> m_readerFreed{false};
    static constexpr std::chrono::milliseconds kWatchPeriod{60000};
    std::chrono::milliseconds m_period = kWatchPeriod;

    void arm(std::chrono::milliseconds period = kWatchPeriod) {
        std::lock_guard lk(m_mutex);
        m_period = period;
        m_armed = true;
        m_wake.notify_all();
    }
    void disarm() {
        std::lock_guard lk(m_mutex);
        m_armed = false;
        m_wake.notify_all();
    }
    void watch() {
        std::unique_lock lk(m_mutex);
        while (!m_quit) {
            m_wake.wait(lk, [this] { return m_armed || m_quit; });
            if (m_quit) break;
            if (m_wake.wait_for(lk, m_period, [this] { return !m_armed || m_quit; })) continue;
            while (m_armed && !m_quit) {
                const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_readerFreed = true;
                    ::close(fd);
                }
                m_wake.wait_for(lk, std::chrono::milliseconds(200));
            }
        }
    }
    // Shows a tool tip and lets it lay out and paint.
    void showToolTip(const QString& text, QWidget* over) {
        QToolTip::showText(over->mapToGlobal(QPoint(5, 5)), text, over);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel")) w->grab();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_fifo = m_dir.path() + QStringLiteral("/picture.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0);
        m_watchdog = std::thread([this] { watch(); });
    }
    void cleanupTestCase() {
        {
            std::lock_guard lk(m_mutex);
            m_quit = true;
            m_wake.notify_all();
        }
        if (m_watchdog.joinable()) m_watchdog.join();
    }
    void init() { m_readerFreed = false; }

    // The watchdog itself: a reader stuck in the FIFO comes free and is seen.
    void watchdogFreesAStuckReader() {
        arm(std::chrono::milliseconds(300));
        const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY);
        disarm();
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(QTest::qWaitFor([this] { return m_readerFreed.load(); }, 10000));
    }

    // A server's unique identifier as a row's tool tip: escaped, so the
    // tool tip shows it and reads no picture.
    void uniqueIdentifierToolTip_data() {
        QTest::addColumn<QString>("uid");
        QTest::newRow("image of the FIFO") << QStringLiteral("<img src=\"%1\">").arg(m_fifo);
        QTest::newRow("bare image") << QStringLiteral("<img src=%1>").arg(m_fifo);
        QTest::newRow("dots") << QStringLiteral("../..");
        QTest::newRow("markup and override") << QStringLiteral("<b>bold</b>\u202Eevil=");
        QTest::newRow("entity") << QStringLiteral("&lt;&amp;");
    }
    void uniqueIdentifierToolTip() {
        QFETCH(QString, uid);
        QWidget over;
        over.resize(100, 100);
        over.show();
        const QString tip = SubscriptionsDialog::uniqueIdentifierToolTip(uid);
        arm();
        showToolTip(tip, &over);
        disarm();
        QVERIFY(!m_readerFreed.load());
        // What a reader of the tool tip sees is the identifier itself.
        QTextDocument doc;
        doc.setHtml(tip);
        QString expected = uid;
        if (uid.contains(QChar(0x202E))) expected += QChar(0x202C);
        QCOMPARE(doc.toPlainText(), expected);
        QToolTip::hideText();
    }

    void serverNameShownAsText() {
        const QString name = QStringLiteral("<img src=\"%1\"><b>Srv</b>\u202Eevil").arg(m_fifo);
        const QString shown = SubscriptionsDialog::shownName(name);
        QVERIFY(shown.contains(QStringLiteral("<b>Srv</b>")));
        QVERIFY(shown.lastIndexOf(QChar(0x202C)) > shown.indexOf(QChar(0x202E)));
        QStandardItemModel model;
        model.appendRow(new QStandardItem(shown));
        QTreeView view;
        view.setModel(&model);
        view.resize(400, 100);
        view.show();
        arm();
        view.grab();
        disarm();
        QVERIFY(!m_readerFreed.load());
    }

    // Pack text: display names and scripts with markup, pictures of the
    // FIFO and a megabyte script, on the Notifications page as shown.
    void packText() {
        OptionsTestFolder folder;
        NotificationsServiceDouble service;
        const QString img = QStringLiteral("<img src=\"%1\">").arg(m_fifo);
        QString huge = QStringLiteral("say(\"");
        while (huge.size() < (1 << 20)) huge += img;
        service.addPack("evil", QStringLiteral("<h1>Pack</h1>") + img + QStringLiteral("\u202E"),
                        {{0x1001, QStringLiteral("play(\"") + img + QStringLiteral("\")")}, {0x1002, huge},
                         {0xB001, QStringLiteral("<b>") + img}});
        service.addPack("default", img, {});
        service.current = "evil";
        service.important.insert(0x1001);
        arm();
        {
            NotificationsSetup page(nullptr, &service);
            page.resize(700, 500);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            page.eventsTreeView->expandAll();
            for (quint32 id : {0x1001u, 0x1002u, 0xB001u}) {
                page.eventsTreeView->setCurrentIndex(page.itemForId(id)->index());
                QCOMPARE(page.actionLabel->textFormat(), Qt::PlainText);
                QCOMPARE(page.actionLabel->text(), service.packs["evil"].scripts.value(id));
                page.grab();
            }
            QCOMPARE(page.soundPacksComboBox->itemText(0), service.packs["evil"].name);
            page.soundPacksComboBox->grab();
            // The important row's tool tip is the page's own text.
            showToolTip(page.itemForId(0x1001)->toolTip(), page.eventsTreeView);
        }
        disarm();
        QToolTip::hideText();
        QVERIFY(!m_readerFreed.load());
    }
};

QTEST_MAIN(TestOptionsHostile)
#include "tst_optionshostile.moc"
