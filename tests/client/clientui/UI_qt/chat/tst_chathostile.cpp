// Hostile text end to end: the loopback server sends it as server, channel
// and private text messages, as the sender's nickname and as offline bodies
// in both forms; the real library and server view hand it to the real chat
// tab widget (through the program's chat adapter) and the offline inbox.
// Whatever arrives is shown as typed, bad bytes as U+FFFD, direction
// overrides closed; no image is read from a FIFO or /etc, no link of a
// dangerous scheme reaches the desktop when clicked or opened from the
// context menu, and the HTTP fixture never hears a request.

#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QApplication>
#include <QMenu>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextFragment>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chatserverviewadapter.h"
#include "chattab.h"
#include "chattabwidget.h"
#include "chatwidgethost.h"
#include "liveviewfixture.h"
#include "chat/offlinemessages/offlinemessagesdialog.h"
#include "chat/offlinemessages/offlinemessagesdialogmanager.h"
#include "chat/offlinemessages/offlinemessagesmodel.h"
#include "chat/offlinemessages/offlinemessagessortproxy.h"
#include "foundation/inforesourcepolicy.h"
#include "servertabs/textbrowser.h"
#include "shell/linkopener.h"

using liveview::LiveView;
using liveview::Process;

namespace {

enum Place { ServerChat, ChannelChat, PrivateChat, Nickname, OfflinePlain, OfflineXml };
const char* const kPlaceNames[] = {"server chat", "channel chat", "private chat",
                                   "nickname",    "offline plain", "offline xml"};
// The names by which VMX_HOSTILE_PLACE picks the one place a run covers, so
// the places can run side by side, each on a connection of its own; unset,
// one run covers them all.
const char* const kPlaceKeys[] = {"server", "channel", "private", "nickname", "offline-plain", "offline-xml"};

bool placeSelected(int place) {
    const QByteArray only = qgetenv("VMX_HOSTILE_PLACE");
    return only.isEmpty() || only == kPlaceKeys[place];
}
const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                              QStringLiteral("javascript"), QStringLiteral("data"), QStringLiteral("smb")};

// The one view of the test as the chat widget's host.
class OneViewHost : public ChatWidgetHost {
public:
    ServerView* view = nullptr;
    ServerView* serverView(uint64 h) const override {
        return view && view->getServerConnectionHandlerID() == h ? view : nullptr;
    }
    uint64 currentServerConnectionHandlerID() const override {
        return view ? view->getServerConnectionHandlerID() : 0;
    }
    anyID ownClientID(uint64) const override { return view ? view->getClientID() : 0; }
    QString ownUniqueID(uint64) const override { return view ? view->getOwnUniqueIdentifier() : QString(); }
};

QByteArray xmlEscaped(const QByteArray& in) {
    QByteArray out;
    for (char c : in) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// Embeddings and overrides end with U+202C, isolates with U+2069; none may
// reach past the end of its line.
bool overridesClosed(const QString& line) {
    int embeddings = 0, isolates = 0;
    for (QChar c : line) {
        const ushort u = c.unicode();
        if (u == 0x202A || u == 0x202B || u == 0x202D || u == 0x202E) ++embeddings;
        else if (u == 0x202C && embeddings > 0) --embeddings;
        else if (u >= 0x2066 && u <= 0x2068) ++isolates;
        else if (u == 0x2069 && isolates > 0) --isolates;
    }
    return embeddings == 0 && isolates == 0;
}

struct Fragment {
    int position;
    int length;
    QString href;
    QString image;
};

QList<Fragment> fragments(QTextDocument* /*doc*/, QTextBlock from) {
    QList<Fragment> out;
    for (QTextBlock b = from; b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            Fragment fr{it.fragment().position(), it.fragment().length(), {}, {}};
            if (f.isAnchor()) fr.href = f.anchorHref();
            if (f.isImageFormat()) fr.image = f.toImageFormat().name();
            if (!fr.href.isEmpty() || !fr.image.isEmpty()) out << fr;
        }
    return out;
}

// What the library logs when it drops a command that would be larger than
// its limit once put together.
constexpr char kTooLargeWarning[] = "Command Packet size limit exceeded, discarding packet";

// Warnings of dropped commands in the library's log so far.
int tooLargeWarnings() {
    int count = 0;
    const QDir folder(Process::get().logs.path());
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (line.contains(kTooLargeWarning) && line.contains("InPacket") && line.contains("WARNING")) ++count;
        }
    }
    return count;
}

bool refusedScheme(const QString& link) {
    const QString l = link.trimmed().toLower();
    return l.startsWith(QLatin1String("javascript:")) || l.startsWith(QLatin1String("data:")) ||
           l.startsWith(QLatin1String("file:"));
}

}  // namespace

// Counts what reaches the desktop through QDesktopServices.
class DesktopDouble : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class TestChatHostile : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveView> m_live;
    std::shared_ptr<ChatServerViewAdapter> m_adapter = std::make_shared<ChatServerViewAdapter>();
    OneViewHost m_host;
    std::unique_ptr<ChatTabWidget> m_widget;
    DesktopDouble m_desktop;
    QList<QUrl> m_asked;
    QTcpServer m_http;
    int m_httpRequests = 0;
    QTemporaryDir m_dir;
    QString m_fifo;
    QString m_friendUid;
    int m_serial = 0;
    int m_refusedLinksChecked = 0;
    // A client link's menu is run by the view at the cursor once the server
    // has answered, maybe after the row that clicked it; nobody is there to
    // close it, so this timer does, for the whole run.
    QTimer m_popupCloser;

    // The watchdog: a reader stuck in the FIFO is let go by opening its
    // write end, and the row fails instead of hanging.
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_armed = false;
    bool m_quit = false;
    // Far above the slowest row under the sanitizers (a few seconds), and
    // short enough that rows which each leave a reader stuck still fail
    // well within the test's time limit.
    static constexpr std::chrono::milliseconds kWatchPeriod{30000};
    std::chrono::milliseconds m_watchPeriod = kWatchPeriod;
    std::atomic<bool> m_readerFreed{false};

    void arm(std::chrono::milliseconds period = kWatchPeriod) {
        std::lock_guard lk(m_mutex);
        m_watchPeriod = period;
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
            if (m_wake.wait_for(lk, m_watchPeriod, [this] { return !m_armed || m_quit; })) continue;
            // Still armed after the period: free a reader that may be stuck.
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

    bool noFifoReader() const {
        const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        return errno == ENXIO;
    }

    uint64 handler() const { return m_live->handler(); }

    // Sends one hostile piece to its place; answers how to find the browser
    // that will show it (empty when it could not be sent).
    std::function<TextBrowser*()> send(int place, const QByteArray& bytes, const QByteArray& marker) {
        vmx::loopback::LoopbackServer& server = *m_live->server;
        const std::string ownUid = server.uniqueIdOf(0);
        const std::string friendUid = m_friendUid.toStdString();
        const std::string text = (marker + ' ' + bytes).toStdString();
        switch (place) {
        case ServerChat:
        case ChannelChat:
        case PrivateChat:
        case Nickname: {
            const int mode = place == ServerChat ? 3 : place == ChannelChat ? 2 : 1;
            const bool name = place == Nickname;
            if (!server.scriptRawTextMessage(0, name ? 2 : mode, liveview::kFriend,
                                             name ? bytes.toStdString() : std::string("Friend"), friendUid,
                                             name ? marker.toStdString() : text))
                return {};
            return [this, place]() -> TextBrowser* {
                if (place == ServerChat) return m_widget->getServerTab(handler());
                if (place == PrivateChat) return m_widget->getPrivateTabsByUid(handler(), m_friendUid).value(0);
                return m_widget->getChannelTab(handler());
            };
        }
        case OfflinePlain:
        case OfflineXml: {
            const std::string body =
                place == OfflinePlain
                    ? text
                    : "<offlineMessage><plainText>" + xmlEscaped(marker + ' ' + bytes).toStdString() +
                          "</plainText></offlineMessage>";
            QPointer<OfflineMessagesDialog> inbox =
                OfflineMessagesDialogManager::instance()->showOfflineMessages(m_live->view);
            if (!inbox) return {};
            const uint64_t id = server.scriptOfflineMessage(ownUid, friendUid, marker.toStdString(), body, 1, true);
            inbox->refreshList();
            OfflineMessagesModel* model = inbox->model();
            if (!QTest::qWaitFor([&] { return !inbox || model->rowOfMessage(id) >= 0; }, 60000) || !inbox)
                return {};
            inbox->browser()->clear();
            inbox->onMessageItemClicked(inbox->proxy()->mapFromSource(model->index(model->rowOfMessage(id), 0)));
            return [inbox]() -> TextBrowser* { return inbox ? inbox->browser() : nullptr; };
        }
        }
        return {};
    }

    // Sends one hostile piece and answers the browser that shows it, once
    // the marker has arrived there.
    TextBrowser* deliver(int place, const QByteArray& bytes, const QByteArray& marker) {
        const std::function<TextBrowser*()> where = send(place, bytes, marker);
        if (!where) return nullptr;
        const QString markerText = QString::fromLatin1(marker);
        auto arrived = [&] {
            TextBrowser* b = where();
            return b && b->toPlainText().contains(markerText);
        };
        if (!QTest::qWaitFor(arrived, 60000)) return nullptr;
        return where();
    }

    // The middle of a fragment as drawn: between the cursor rectangles of
    // the character at its middle, so the point lies on that character.
    static QPoint middleOf(TextBrowser* browser, const Fragment& f) {
        const int at = f.position + std::max(0, f.length - 1) / 2;
        QTextCursor cursor(browser->document());
        cursor.setPosition(at);
        browser->setTextCursor(cursor);
        browser->ensureCursorVisible();
        const QRect left = browser->cursorRect(cursor);
        cursor.setPosition(at + 1);
        const QRect right = browser->cursorRect(cursor);
        if (right.top() != left.top()) return left.center() + QPoint(2, 0);
        return QPoint((left.center().x() + right.center().x()) / 2, left.center().y());
    }

    // Clicks every link where it is drawn and opens its context menu's
    // link entries. A link of a refused scheme stays in the text as written
    // but is inert: its click reaches neither the desktop nor the question,
    // and it gets no menu at all.
    void clickEveryLink(TextBrowser* browser, QTextBlock from) {
        QWidget* top = browser->window();
        top->resize(700, 400);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        int clicked = 0;
        for (const Fragment& f : fragments(browser->document(), from)) {
            if (f.href.isEmpty()) continue;
            const bool refused = refusedScheme(f.href);
            if (!refused && clicked >= 200) continue;
            ++clicked;
            const QPoint at = middleOf(browser, f);
            const qsizetype openedBefore = m_desktop.opened.size(), askedBefore = m_asked.size();
            if (refused) QCOMPARE(browser->anchorAt(at), f.href);
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QCoreApplication::processEvents();
            QMenu* menu = browser->buildContextMenu(at);
            if (refused) {
                QVERIFY2(!menu, qPrintable(f.href));
                QCOMPARE(m_desktop.opened.size(), openedBefore);
                QCOMPARE(m_asked.size(), askedBefore);
                ++m_refusedLinksChecked;
            }
            if (menu) {
                for (QAction* a : {browser->openAction(), browser->copyLinkAction(), browser->downloadAction(),
                                   browser->showInFileBrowserAction()})
                    if (a && menu->actions().contains(a) && a->isEnabled()) a->trigger();
                delete menu;
            }
            QCoreApplication::processEvents();
        }
    }

private slots:
    void initTestCase() {
        Process::get();
        m_popupCloser.setInterval(50);
        connect(&m_popupCloser, &QTimer::timeout, this, [] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        m_popupCloser.start();
        QVERIFY(m_dir.isValid());
        m_fifo = m_dir.path() + QStringLiteral("/picture.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0);
        m_watchdog = std::thread([this] { watch(); });

        QVERIFY(m_http.listen(QHostAddress::LocalHost, 0));
        connect(&m_http, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_http.nextPendingConnection()) {
                ++m_httpRequests;
                s->deleteLater();
            }
        });
        for (const QString& scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, &m_desktop, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("FILE"), &m_desktop, "open");
        LinkOpener::setPrompt([this](const QUrl& url) {
            m_asked << url;
            return false;
        });

        m_live = std::make_unique<LiveView>();
        ServerViewSeams::current().chat = m_adapter;
        m_widget = std::make_unique<ChatTabWidget>(nullptr, &m_host);
        m_widget->resize(700, 400);
        for (bool* flag : {&m_widget->settings()->m_logChannelChats, &m_widget->settings()->m_logServerChats,
                           &m_widget->settings()->m_logClientChats})
            *flag = false;
        m_widget->settings()->m_reloadChannelChats = false;
        m_adapter->setChatTabWidget(m_widget.get());
        m_live->config.runTimeMs = 900000;
        QVERIFY(m_live->connect());
        m_host.view = m_live->view;
        OfflineMessagesDialogManager::instance()->serverViewOf = [this](uint64 h) -> ServerView* {
            return m_host.serverView(h);
        };
        m_friendUid = m_live->clientUid(liveview::kFriend);
        QVERIFY(!m_friendUid.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_widget->getServerTab(handler()) != nullptr, 20000);
    }

    void cleanupTestCase() {
        {
            std::lock_guard lk(m_mutex);
            m_quit = true;
            m_wake.notify_all();
        }
        if (m_watchdog.joinable()) m_watchdog.join();
        if (m_live && m_live->view)
            delete OfflineMessagesDialogManager::instance()->dialog(m_live->view->getServerConnectionHandlerID());
        m_adapter->setChatTabWidget(nullptr);
        m_live.reset();
        m_widget.reset();
        for (const QString& scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
        QDesktopServices::unsetUrlHandler(QStringLiteral("FILE"));
        LinkOpener::resetToDefaults();
        QCOMPARE(m_httpRequests, 0);
    }

    // A reader stuck in the FIFO (here the test itself) comes free and is
    // seen, so a row that reads it fails instead of hanging.
    void watchdogFreesAStuckReader() {
        m_readerFreed = false;
        arm(std::chrono::milliseconds(300));
        const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY);
        disarm();
        QVERIFY(fd >= 0);
        ::close(fd);
        // The watchdog marks it just after its open succeeded.
        QVERIFY(QTest::qWaitFor([this] { return m_readerFreed.load(); }, 10000));
        QVERIFY(noFifoReader());
    }

    void shownAsTypedNothingOpened_data() {
        QTest::addColumn<int>("place");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");  // must be in the rendered text; "" = only survive, bounded
        QTest::addColumn<bool>("tooLarge");  // above the library's command limit: dropped with a warning
        QTest::addColumn<bool>("refusedLinks");  // the text must hold links of refused schemes
        const QByteArray fifo = QFile::encodeName(m_fifo);
        const QByteArray http = "http://127.0.0.1:" + QByteArray::number(m_http.serverPort());
        struct Input {
            const char* name;
            QByteArray bytes;
            QString shown;
            bool big;  // not as a nickname
            bool tooLarge = false;
            bool refusedLinks = false;
            bool offline = true;  // also as an offline body
        };
        const QList<Input> inputs = {
            {"html", "<b>bold?</b> <a href=\"file:///etc/passwd\">x</a>",
             QStringLiteral("<b>bold?</b> <a href=\"file:///etc/passwd\">x</a>"), false},
            {"script", "<script>alert(1)</script>", QStringLiteral("<script>alert(1)</script>"), false},
            {"html img fifo", "<img src=\"" + fifo + "\">", QStringLiteral("<img src=\"%1\">").arg(m_fifo), false},
            {"img fifo", "[img]" + fifo + "[/img] [img]file://" + fifo + "[/img]", QString(), false},
            {"img etc", "[img]/etc/passwd[/img][img]FILE:///etc/hostname[/img]", QString(), false},
            {"img http fixture", "[img]" + http + "/pic.png[/img]", QString(), false},
            {"url javascript", "[url=javascript:alert(1)]j[/url] [url]javascript:alert(2)[/url]", QString(), false,
             false, true},
            {"url file", "[url=file:///etc/passwd]f[/url] [url=FILE:///etc/passwd]F[/url] [url=file:/etc]g[/url]",
             QString(), false, false, true},
            // A chat shows a lower-case "file:" target as text, not as a link.
            {"url fifo", "[url=file://" + fifo + "]p[/url]", QString(), false},
            {"url data", "[url=data:text/html,<script>x</script>]d[/url] [img]data:image/png;base64,AAAA[/img]",
             QString(), false, false, true},
            {"url smb", "[url=smb://host/share]s[/url]", QString(), false},
            {"quote", "[url=" + http + "/\" onclick=\"x]q[/url] [img]" + http + "/\" onerror=\"y[/img]", QString(),
             false},
            {"wink after &gt", "a &gt;) b >;)", QStringLiteral("a &gt;) b >;)"), false},
            {"nested entities", "&amp;amp;lt; &#x26;#x3C;", QStringLiteral("&amp;amp;lt; &#x26;#x3C;"), false},
            {"invalid utf-8", "a\xff\xfe\xc3 b", QStringLiteral("a\uFFFD\uFFFD\uFFFD b"), false},
            {"override", "\xe2\x80\xae" "evil", QStringLiteral("\u202E" "evil"), false},
            // With its command around it, a 1 MiB text is more than the
            // library takes in one command; just below that it arrives.
            {"1 MiB", QByteArray(1024 * 1024, 'x'), QString(), true, true},
            // Not as an offline body: the offline pane lays out all of it
            // (the chat cuts a line first), which takes minutes here.
            {"just below 1 MiB", QByteArray(1024 * 1024 - 4096, 'x'), QString(), true, false, false, false},
            {"nested b", QByteArray("[b]").repeated(10000) + "deep" + QByteArray("[/b]").repeated(10000), QString(),
             true},
            {"nested url", QByteArray("[url]").repeated(10000) + http.toLower() + QByteArray("[/url]").repeated(10000),
             QString(), true},
        };
        for (int place = ServerChat; place <= OfflineXml; ++place) {
            if (!placeSelected(place)) continue;
            const bool offline = place == OfflinePlain || place == OfflineXml;
            for (const Input& in : inputs) {
                if (place == Nickname && in.big) continue;
                if (offline && !in.offline) continue;
                // A nickname is escaped whole: no link comes of it.
                QTest::addRow("%s: %s", kPlaceNames[place], in.name)
                    << place << in.bytes << in.shown << in.tooLarge << (in.refusedLinks && place != Nickname);
            }
        }
        if (!placeSelected(OfflineXml)) return;
        // An entity bomb only means something in the XML form.
        QTest::addRow("offline xml: entity bomb")
            << int(OfflineXml)
            << QByteArray("<!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                          "&d;&d;&d;&d;&d;")
            << QString() << false << false;
    }

    void shownAsTypedNothingOpened() {
        QFETCH(int, place);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(bool, tooLarge);
        QFETCH(bool, refusedLinks);
        const QByteArray marker = "M" + QByteArray::number(++m_serial) + "Q";
        m_desktop.opened.clear();
        m_asked.clear();
        m_readerFreed = false;
        if (tooLarge) {
            // The library drops a compressed command that would expand past
            // its limit as a whole and says so in its log; the connection
            // goes on and the next text arrives. (The test server keeps its
            // own commands within that limit unless told otherwise.)
            vmx::loopback::Faults compressAll;
            compressAll.compressPastClientLimit = true;
            m_live->server->setFaults(compressAll);
            const std::unique_ptr<TestChatHostile, void (*)(TestChatHostile*)> plainAtEnd(
                this, [](TestChatHostile* t) { t->m_live->server->setFaults(vmx::loopback::Faults{}); });
            const int warned = tooLargeWarnings();
            const std::function<TextBrowser*()> where = send(place, bytes, marker);
            QVERIFY(where);
            QVERIFY2(QTest::qWaitFor([&] { return tooLargeWarnings() > warned; }, 60000),
                     "the dropped command left no warning in the log");
            QCOMPARE(m_live->view->getConnectStatus(), STATUS_CONNECTION_ESTABLISHED);
            const QByteArray next = "N" + QByteArray::number(++m_serial) + "Q";
            TextBrowser* browser = deliver(place, "after", next);
            QVERIFY2(browser, "the text after the dropped one never arrived");
            QVERIFY(!browser->toPlainText().contains(QString::fromLatin1(marker)));
            QCOMPARE(tooLargeWarnings(), warned + 1);
            return;
        }
        // Armed while anything of the row may read an image or follow a link:
        // delivery, the checks, painting and clicking.
        arm();
        const std::unique_ptr<TestChatHostile, void (*)(TestChatHostile*)> disarmAtEnd(
            this, [](TestChatHostile* t) { t->disarm(); });
        TextBrowser* browser = deliver(place, bytes, marker);
        QVERIFY2(browser, "the text never arrived");
        QVERIFY2(!m_readerFreed, "an image or link was read from the FIFO");

        QTextDocument* doc = browser->document();
        const QString plain = doc->toPlainText();
        // The row's own line (or the inbox's text).
        QString line;
        QTextBlock first;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.text().contains(QString::fromLatin1(marker))) {
                line = b.text();
                first = b;
            }
        // The offline pane keeps runs of blanks as no-break spaces.
        line.replace(QChar(0xA0), QLatin1Char(' '));
        QVERIFY(!line.isEmpty());
        if (!shown.isEmpty()) {
            QVERIFY2(line.contains(shown), qPrintable(line.left(300)));
        }
        QVERIFY2(overridesClosed(line), qPrintable(line.left(300)));
        QVERIFY(plain.size() < 4 * 1024 * 1024);

        const QString html = doc->toHtml();
        QVERIFY(!html.contains(QLatin1String("<script"), Qt::CaseInsensitive));
        QVERIFY(!html.contains(QLatin1String("\" onclick")));
        QVERIFY(!html.contains(QLatin1String("\" onerror")));
        const QStringList roots = InfoResourcePolicy::standard().roots;
        QStringList refusedHrefs;
        for (const Fragment& f : fragments(doc, first)) {
            if (!f.image.isEmpty()) {
                QVERIFY2((!f.image.contains(m_fifo) && !f.image.contains(QLatin1String("/etc/"))) ||
                             browser->resourceImage(QUrl(f.image)) == TextBrowser::placeholderImage(),
                         qPrintable(f.image));
                const QString local = QUrl(f.image).isLocalFile() ? QUrl(f.image).toLocalFile() : f.image;
                if (local.startsWith(QLatin1Char('/'))) {
                    bool inside = false;
                    for (const QString& root : roots) inside = inside || local.startsWith(root);
                    QVERIFY2(inside || browser->resourceImage(QUrl(f.image)) == TextBrowser::placeholderImage(),
                             qPrintable(f.image));
                }
            }
            if (refusedScheme(f.href)) refusedHrefs << f.href;
        }
        // Links of refused schemes stay as written; that they are inert is
        // checked where they are clicked.
        if (refusedLinks) QVERIFY2(!refusedHrefs.isEmpty(), qPrintable(line.left(300)));
        const int refusedBefore = m_refusedLinksChecked;
        // Painting asks for every image.
        (void)browser->window()->grab();
        clickEveryLink(browser, first);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(m_refusedLinksChecked - refusedBefore, int(refusedHrefs.size()));
        disarm();
        QVERIFY2(!m_readerFreed, "the FIFO got a reader");
        QVERIFY(noFifoReader());

        for (const QUrl& url : m_desktop.opened) {
            const QString scheme = url.scheme().toLower();
            QVERIFY2(scheme == QLatin1String("http") || scheme == QLatin1String("https"), qPrintable(url.toString()));
        }
        for (const QUrl& url : m_asked) QVERIFY2(!refusedScheme(url.toString()), qPrintable(url.toString()));
        QCoreApplication::processEvents();
        QCOMPARE(m_httpRequests, 0);
    }
};

QTEST_MAIN(TestChatHostile)
#include "tst_chathostile.moc"
