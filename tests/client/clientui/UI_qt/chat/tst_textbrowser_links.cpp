// The rich-text view's links: which handler each scheme reaches (no real
// desktop handler is ever reached: a recorder stands in for it), the
// context menu per link, copying links, dragging a client link out.

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QContextMenuEvent>
#include <QPointer>
#include <QToolTip>

#include "richtextservices.h"
#include "shell/linkopener.h"
#include "textbrowser.h"

namespace {

// Stands for the file browser and transfers of later subsystems and the
// main window's status bar.
class RecordingServices : public RichTextServices {
public:
    // Null unless a test sets bar, so apart from hoverShowsContactOrStatus the views here run
    // without a status bar.
    QStatusBar* statusBar() const override { return bar; }
    bool contact(const QString& uid, QString* status, QString* name) const override {
        // Knows one uid. For any other it returns false and leaves both outputs untouched, which
        // is how the hover test gets a client without contact entry.
        if (uid != QLatin1String("friendUid")) return false;
        *status = QStringLiteral("Friend");
        *name = QStringLiteral("Bobby");
        return true;
    }
    void downloadUrl(const QString& link, bool showInFileBrowser) override {
        // The suffix makes the two kinds of download differ in one string list: a plain download
        // of "a=1" is recorded as "a=1", one shown in the file browser as "a=1 [browser]".
        downloads.append(link + (showInFileBrowser ? QStringLiteral(" [browser]") : QString()));
    }
    // Not owned. The hover test points it at a bar on its own stack, and the next init() replaces
    // the whole object.
    QStatusBar* bar = nullptr;
    QStringList downloads;
};

}  // namespace

// Each test acts on a view and then reads what the recorders below collected. The hooks of
// LinkOpener, the installed services and the drag starter are process-wide, so init() sets the
// first two up afresh and cleanup() takes all of them down again, also after a failed check.
class TestTextBrowserLinks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clickedLinkReachesItsHandler_data();
    void clickedLinkReachesItsHandler();
    void otherSchemeAsksAndOpensOnYes();
    void linkWithoutSchemeOpensAsHttp();
    void contextMenuPerLink_data();
    void contextMenuPerLink();
    void plainTextMenuHasNoLinkEntries();
    void viewGoneWhileItsMenuIsOpen();
    void copyLinkToClipboard_data();
    void copyLinkToClipboard();
    void hoverShowsContactOrStatus();
    void clientDragStartsAtDistanceTen();
    void clientLinkWithoutNameDoesNotDrag();
    void dragRecordIsQt48Stream();
    void dragPixmapSize();
    void bbcodeTextKeepsLines();
    void noSourceIsEverLoaded();

private:
    // A view showing one link anchor; its centre in viewport coordinates.
    TextBrowser* viewWithLink(const QString& href, QPoint* centre);

    // Kept here as well as installed, so that tests can read downloads and set bar.
    std::shared_ptr<RecordingServices> m_services;
    QStringList m_desktop;
    QStringList m_asked;
    QStringList m_serverLinks;
    // What the prompt answers. False unless a test changes it, so a link that has to ask goes no
    // further than m_asked.
    bool m_answer = false;
    // Parent of the views made by viewWithLink(), and so the one that deletes them.
    std::unique_ptr<QWidget> m_window;
};

// Qt Test calls this before each test function and before each row of a data-driven one, so
// nothing recorded for one link is seen by the next.
void TestTextBrowserLinks::init() {
    m_services = std::make_shared<RecordingServices>();
    RichTextServices::install(m_services);
    m_desktop.clear();
    m_asked.clear();
    m_serverLinks.clear();
    m_answer = false;
    // Records the URL as toString() gives it; expected values have to be written in that form.
    LinkOpener::setDesktopOpener([this](const QUrl& url) {
        m_desktop.append(url.toString());
        return true;
    });
    // m_answer is read when the prompt is called, not when it is installed, so a test may still
    // set it after init().
    LinkOpener::setPrompt([this](const QUrl& url) {
        m_asked.append(url.toString());
        return m_answer;
    });
    LinkOpener::setServerLinkHandler([this](const QString& link) { m_serverLinks.append(link); });
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 300);
}

void TestTextBrowserLinks::cleanup() {
    // The window goes first and takes its views with it, so they end while the services and hooks
    // they may call are still in place.
    m_window.reset();
    LinkOpener::resetToDefaults();
    // resetToDefaults puts the real desktop back; a test run never reaches it.
    LinkOpener::setDesktopOpener([](const QUrl& url) {
        // qFatal ends the process, so the return below merely satisfies the signature.
        qFatal("desktop opener reached: %s", qPrintable(url.toString()));
        return false;
    });
    RichTextServices::install(nullptr);
    // The starters set by the drag tests capture local variables by reference and must not be
    // callable once those tests have returned.
    TextBrowser::setDragStarterForTesting({});
}

// The view belongs to m_window, so callers must not delete it. The second paragraph holds no link
// and gives plainTextMenuHasNoLinkEntries a place to click.
TextBrowser* TestTextBrowserLinks::viewWithLink(const QString& href, QPoint* centre) {
    auto* view = new TextBrowser(m_window.get(), 1);
    view->resize(400, 300);
    // Escaping keeps links with & or < whole inside the attribute, such as the data: row with its
    // <b> tags. There must be a single arg() call: a link may itself contain "%20" or "%C3", which
    // a second arg() would take for a place marker.
    view->setHtml(QStringLiteral("<p>before <a href=\"%1\">THELINK</a> after</p><p>plain text here</p>")
                      .arg(href.toHtmlEscaped()));
    // Shown before the position is measured, so that the rectangle comes from the layout the later
    // mouse events meet.
    m_window->show();
    QTextCursor found = view->document()->find(QStringLiteral("THELINK"));
    QTextCursor at(view->document());
    // Three characters in is between THE and LINK, well away from both ends of the anchor, so a
    // small rounding of the position still hits it.
    at.setPosition(found.selectionStart() + 3);
    *centre = view->cursorRect(at).center();
    return view;
}

// The expected column holds the labels the test puts together from its recorders; "nothing" means
// that no recorder and no spy saw the link.
void TestTextBrowserLinks::clickedLinkReachesItsHandler_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    QTest::newRow("javascript") << "javascript:alert(1)" << "nothing";
    QTest::newRow("JavaScript mixed case") << "JaVaScRiPt:alert(1)" << "nothing";
    QTest::newRow("data") << "data:text/html,<b>x</b>" << "nothing";
    QTest::newRow("file") << "file:///etc/passwd" << "nothing";
    // The upper and mixed case rows hold the rule that a scheme is matched without regard to case.
    QTest::newRow("FILE upper") << "FILE:///etc/passwd" << "nothing";
    QTest::newRow("file one slash") << "file:/etc/passwd" << "nothing";
    // init() leaves the answer at no, so the label is "asked" alone. A yes would add "desktop".
    QTest::newRow("smb asks, default no") << "smb://host/share" << "asked";
    QTest::newRow("vmxfile") << "vmxfile://channel=1&path=/&filename=a.txt" << "download";
    QTest::newRow("client") << "client://5/uidX~Al%20ice" << "client";
    QTest::newRow("client without nickname") << "client://5/uidX~" << "client";
    // A channel given by path and one given by id arrive through different overloads of
    // fireContextMenu, hence two labels.
    QTest::newRow("channel path") << "channel://Lobby/Sub" << "channelpath";
    QTest::newRow("channelid") << "channelid://7" << "channelid";
    QTest::newRow("channelid 0 is the server") << "channelid://0" << "channelid";
    QTest::newRow("offline") << "offline://42" << "offline";
    QTest::newRow("server link") << "vmxserver://host?port=1" << "serverlink";
    QTest::newRow("http") << "http://example.org/a" << "desktop";
    QTest::newRow("https") << "https://example.org/a" << "desktop";
    QTest::newRow("refresh anchor") << "UpdateServerInfo" << "nothing";
    // QUrl reads the drive letter as the scheme "c", so this row would otherwise look like an
    // unknown scheme and ask.
    QTest::newRow("one-letter scheme") << "C:/Windows/x" << "nothing";
}

void TestTextBrowserLinks::clickedLinkReachesItsHandler() {
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QPoint centre;
    TextBrowser* view = viewWithLink(link, &centre);
    // fireContextMenu has two signatures, so the pointer has to name the one meant. This one
    // carries clients as well as channel ids.
    QSignalSpy client(view, qOverload<uint64, QWidget*, bool, const QString&, const QString&>(
                                &TextBrowser::fireContextMenu));
    QSignalSpy path(view, qOverload<const QString&, QWidget*>(&TextBrowser::fireContextMenu));
    QSignalSpy offline(view, &TextBrowser::fireOfflineMessages);

    // True is expected in all rows, also for links that reach nothing: the view has dealt with the
    // link either way.
    QVERIFY(view->handleLink(link, TextBrowser::LinkClicked));

    // Collects all the handlers reached instead of looking for the expected one, so a link that
    // reaches two of them, say "desktop" and "asked", fails the comparison.
    QStringList reached;
    if (!m_desktop.isEmpty()) reached << "desktop";
    if (!m_asked.isEmpty()) reached << "asked";
    if (!m_serverLinks.isEmpty()) reached << "serverlink";
    if (!m_services->downloads.isEmpty()) reached << "download";
    if (!path.isEmpty()) reached << "channelpath";
    if (!offline.isEmpty()) reached << "offline";
    // Both kinds come through the same signal; its third argument is true for a client and false
    // for a channel id.
    if (!client.isEmpty()) reached << (client.at(0).at(2).toBool() ? "client" : "channelid");
    if (reached.isEmpty()) reached << "nothing";
    QCOMPARE(reached, QStringList{expected});

    if (expected == QLatin1String("client")) {
        QCOMPARE(client.at(0).at(0).toULongLong(), 5u);
        QCOMPARE(client.at(0).at(4).toString(), QStringLiteral("uidX"));
        QCOMPARE(client.at(0).at(3).toString(), link.endsWith('~') ? QString() : QStringLiteral("Al ice"));
    }
    if (expected == QLatin1String("channelid")) {
        QCOMPARE(client.at(0).at(0).toULongLong(), link.endsWith('0') ? 0u : 7u);
        QVERIFY(client.at(0).at(3).toString().isEmpty() && client.at(0).at(4).toString().isEmpty());
    }
    if (expected == QLatin1String("offline")) QCOMPARE(offline.at(0).at(0).toULongLong(), 42u);
    if (expected == QLatin1String("download"))
        QCOMPARE(m_services->downloads, QStringList{"channel=1&path=/&filename=a.txt"});
    if (expected == QLatin1String("serverlink")) QCOMPARE(m_serverLinks, QStringList{link});
    if (expected == QLatin1String("channelpath")) QCOMPARE(path.at(0).at(0).toString(), QStringLiteral("Lobby/Sub"));
    if (expected == QLatin1String("asked")) QVERIFY(m_desktop.isEmpty());

    // A real click on the anchor takes the same road.
    m_desktop.clear();
    m_asked.clear();
    m_serverLinks.clear();
    m_services->downloads.clear();
    // The recorders' lists were emptied but the spies still hold the signals of the direct call,
    // so the click is judged by how much their total grows.
    const qsizetype before = client.size() + path.size() + offline.size();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    const qsizetype signalsAfter = client.size() + path.size() + offline.size();
    const qsizetype handlers = m_desktop.size() + m_asked.size() + m_serverLinks.size() + m_services->downloads.size();
    // One click makes one call or one signal in total, or none for "nothing". A link handled both
    // by the view and by Qt's own anchor handling would count 2.
    QCOMPARE(signalsAfter - before + handlers, expected == QLatin1String("nothing") ? 0 : 1);
}

void TestTextBrowserLinks::otherSchemeAsksAndOpensOnYes() {
    TextBrowser view(nullptr, 0);
    // Has to be set before handleLink(), which asks and opens within the same call.
    m_answer = true;
    QVERIFY(view.handleLink(QUrl("irc://irc.example.org/chan"), TextBrowser::LinkClicked));
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_desktop, QStringList{"irc://irc.example.org/chan"});
}

void TestTextBrowserLinks::linkWithoutSchemeOpensAsHttp() {
    TextBrowser::openUrl(QUrl("www.example.org/x"));
    QCOMPARE(m_desktop, QStringList{"http://www.example.org/x"});
}

// leadingEntries is compared with the start of the menu's texts joined by |. Its closing | makes
// the last entry match whole, so "Open|" does not accept "Open Link". Rows without a menu leave it
// unused.
void TestTextBrowserLinks::contextMenuPerLink_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("menuShown");
    QTest::addColumn<QString>("leadingEntries");
    QTest::addColumn<QString>("handler");
    QTest::newRow("file link: no menu") << "file:///etc/passwd" << false << "" << "";
    QTest::newRow("refresh anchor: no menu") << "UpdateServerInfo" << false << "" << "";
    // The link is answered by a signal and no QMenu is returned, so whoever receives the signal
    // can show a menu of its own.
    QTest::newRow("client: its own menu") << "client://3/u~n" << false << "" << "client";
    QTest::newRow("offline: opens messages") << "offline://9" << false << "" << "offline";
    QTest::newRow("server file") << "vmxfile://x&filename=f" << true
                                 << "Download|Show in File Browser|Copy Link to Clipboard|" << "";
    QTest::newRow("server link") << "vmxserver://h" << true << "Open|Copy Link to Clipboard|" << "";
    QTest::newRow("web link") << "https://example.org" << true << "Open|Copy Link to Clipboard|" << "";
}

void TestTextBrowserLinks::contextMenuPerLink() {
    QFETCH(QString, link);
    QFETCH(bool, menuShown);
    QFETCH(QString, leadingEntries);
    QFETCH(QString, handler);
    QPoint centre;
    TextBrowser* view = viewWithLink(link, &centre);
    QSignalSpy client(view, qOverload<uint64, QWidget*, bool, const QString&, const QString&>(
                                &TextBrowser::fireContextMenu));
    QSignalSpy offline(view, &TextBrowser::fireOfflineMessages);
    // The caller owns the returned menu. The spies are set up before this line because client and
    // offline links emit their signal while the menu is being built.
    std::unique_ptr<QMenu> menu(view->buildContextMenu(centre));
    QCOMPARE(menu != nullptr, menuShown);
    QCOMPARE(client.size(), handler == QLatin1String("client") ? 1 : 0);
    QCOMPARE(offline.size(), handler == QLatin1String("offline") ? 1 : 0);
    // Building the menu must not open the link yet.
    QVERIFY(m_desktop.isEmpty() && m_asked.isEmpty());
    if (!menu) return;
    QStringList texts;
    for (QAction* a : menu->actions()) {
        // Qt's standard text menu names its own entry for copying a link "link-copy"; it would
        // stand beside the view's Copy Link to Clipboard.
        QVERIFY2(a->objectName() != QLatin1String("link-copy"), "the toolkit's link-copy entry stays out");
        // A separator adds an empty text, so a separator after the link entries shows up as || in
        // the joined string.
        texts << (a->isSeparator() ? QString() : a->text());
    }
    QVERIFY2(texts.join('|').startsWith(leadingEntries), qPrintable(texts.join('|')));
    QVERIFY(view->downloadAction()->font().bold());
    QVERIFY(view->openAction()->font().bold());
}

// The view (a chat tab) is deleted while its context menu runs, as when the
// program closes its server tab: the menu's end touches nothing of it.
void TestTextBrowserLinks::viewGoneWhileItsMenuIsOpen() {
    // contextMenuEvent is protected; the using declaration lets the test call it directly and so
    // know when it has returned.
    struct Probe : TextBrowser {
        using TextBrowser::TextBrowser;
        using TextBrowser::contextMenuEvent;
    };
    // On the heap because the timer below deletes it. Deleting a child takes it out of its parent,
    // so cleanup() does not delete it again.
    auto* view = new Probe(m_window.get(), 1);
    view->resize(400, 300);
    view->setHtml(QStringLiteral("<p>before <a href=\"https://example.org\">THELINK</a> after</p>"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTextCursor found = view->document()->find(QStringLiteral("THELINK"));
    QTextCursor at(view->document());
    at.setPosition(found.selectionStart() + 3);
    const QPoint centre = view->cursorRect(at).center();
    QPointer<TextBrowser> guard(view);
    bool shown = false;
    QTimer closer;
    closer.setInterval(20);
    // Runs inside the menu's own event loop, as contextMenuEvent() does not return while the menu
    // is open. Ticks before the menu is up, or after the view is gone, do nothing.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QApplication::activePopupWidget() == nullptr || guard.isNull()) return;
        shown = true;
        delete guard.data();
        // Asked for again, since the menu may have gone together with the view. If it is still
        // open it has to be closed, or its event loop would never end and the test would hang.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    closer.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, view->viewport()->mapToGlobal(centre));
    view->contextMenuEvent(&event);
    // Shows that the menu was really open when the view was deleted; without this the test would
    // also pass if no menu ever came up.
    QVERIFY(shown);
    QVERIFY(guard.isNull());
}

void TestTextBrowserLinks::plainTextMenuHasNoLinkEntries() {
    QPoint centre;
    TextBrowser* view = viewWithLink("https://example.org", &centre);
    QTextCursor plain = view->document()->find(QStringLiteral("plain text here"));
    QTextCursor at(view->document());
    // Same document as the link but in the second paragraph: the menu depends on the point asked
    // for, not on whether the text has links.
    at.setPosition(plain.selectionStart() + 2);
    std::unique_ptr<QMenu> menu(view->buildContextMenu(view->cursorRect(at).center()));
    QVERIFY(menu);
    QVERIFY(!menu->actions().isEmpty());
    for (QAction* a : menu->actions()) {
        QVERIFY(a->objectName() != QLatin1String("link-copy"));
        QVERIFY(a != view->openAction() && a != view->copyLinkAction() && a != view->downloadAction());
    }
}

// A link with a filename parameter is copied as a BBCode link with that name as its text:
// "filename=doc.txt&size=3" gives "doc.txt", ending at the &. Without the parameter the link is
// copied as it is.
void TestTextBrowserLinks::copyLinkToClipboard_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("file link with name") << "vmxfile://a=1&filename=doc.txt&size=3"
                                         << "[url=vmxfile://a=1&filename=doc.txt&size=3]doc.txt[/url]";
    QTest::newRow("file link without name") << "vmxfile://a=1&size=3" << "vmxfile://a=1&size=3";
    QTest::newRow("web link") << "https://example.org/p?q=1" << "https://example.org/p?q=1";
}

void TestTextBrowserLinks::copyLinkToClipboard() {
    QFETCH(QString, link);
    QFETCH(QString, clipboard);
    QPoint centre;
    TextBrowser* view = viewWithLink(link, &centre);
    std::unique_ptr<QMenu> menu(view->buildContextMenu(centre));
    QVERIFY(menu);
    // Building the menu is what sets contextLink(), and the copy action works on that link, so the
    // menu has to come before the trigger.
    QCOMPARE(view->contextLink(), link);
    view->copyLinkAction()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

void TestTextBrowserLinks::hoverShowsContactOrStatus() {
    // Declared before the view so that it is destroyed after it.
    QStatusBar bar;
    m_services->bar = &bar;
    TextBrowser view(nullptr, 0);
    view.onAnchorHighlighted(QStringLiteral("https://example.org/x"));
    QCOMPARE(bar.currentMessage(), QStringLiteral("https://example.org/x"));
    // A client without contact entry leaves the bar as it is.
    view.onAnchorHighlighted(QStringLiteral("client://1/strangerUid~S"));
    QCOMPARE(bar.currentMessage(), QStringLiteral("https://example.org/x"));
    QEvent leave(QEvent::Leave);
    // sendEvent delivers at once, so the bar can be checked on the next line.
    QApplication::sendEvent(&view, &leave);
    QVERIFY(bar.currentMessage().isEmpty());
    // The text comes from contact(), status first and then name. The nickname "B" in the link is
    // not used.
    view.onAnchorHighlighted(QStringLiteral("client://1/friendUid~B"));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Friend: Bobby"));
}

void TestTextBrowserLinks::clientDragStartsAtDistanceTen() {
    QList<QByteArray> drags;
    // Takes the place of a real drag, which would run its own event loop until the button is
    // released. The bytes are copied out during the call.
    TextBrowser::setDragStarterForTesting(
        [&](QMimeData* data, const QPixmap&) { drags.append(data->data("vmx/clientUIDList")); });
    QPoint centre;
    TextBrowser* view = viewWithLink("client://12/uidQ~N%C3%A4me", &centre);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(view->dragLink(), QStringLiteral("client://12/uidQ~N%C3%A4me"));
    // Distance is counted as the sum of both axes: 5 + 4 = 9 is still a click, 6 + 4 = 10 below
    // starts the drag. A move has no button of its own, so the held one is given in the buttons
    // argument.
    QMouseEvent nine(QEvent::MouseMove, centre + QPoint(5, 4), view->viewport()->mapToGlobal(centre + QPoint(5, 4)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &nine);
    QVERIFY(drags.isEmpty());
    // A press on a client link must not begin a text selection while the drag is still undecided.
    QVERIFY(!view->textCursor().hasSelection());
    QMouseEvent ten(QEvent::MouseMove, centre + QPoint(6, 4), view->viewport()->mapToGlobal(centre + QPoint(6, 4)),
                    Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &ten);
    QCOMPARE(drags.size(), 1);
    // The link is let go once the drag has started, so one press gives one drag.
    QVERIFY(view->dragLink().isEmpty());
    QDataStream in(drags.first());
    // Has to match the version the record is written with; dragRecordIsQt48Stream pins the bytes
    // themselves.
    in.setVersion(QDataStream::Qt_4_8);
    qint64 id = 0;
    QString name, uid;
    in >> id >> name >> uid;
    // In the record the name comes before the uid, the reverse of the link. The name is stored
    // decoded: N%C3%A4me becomes the UTF-8 text compared here.
    QCOMPARE(id, 12);
    QCOMPARE(name, QString::fromUtf8("N\xC3\xA4me"));
    QCOMPARE(uid, QStringLiteral("uidQ"));
}

void TestTextBrowserLinks::clientLinkWithoutNameDoesNotDrag() {
    int drags = 0;
    TextBrowser::setDragStarterForTesting([&](QMimeData*, const QPixmap&) { ++drags; });
    QPoint centre;
    TextBrowser* view = viewWithLink("client://12/uidQ~", &centre);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre);
    // 30 is far beyond the distance of ten, so the missing name alone keeps the drag from
    // starting.
    QMouseEvent far(QEvent::MouseMove, centre + QPoint(30, 0), view->viewport()->mapToGlobal(centre + QPoint(30, 0)),
                    Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &far);
    QCOMPARE(drags, 0);
    // Without a drag the pressed link is kept until the button is released.
    QVERIFY(!view->dragLink().isEmpty());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre + QPoint(30, 0));
    QVERIFY(view->dragLink().isEmpty());
}

void TestTextBrowserLinks::dragRecordIsQt48Stream() {
    // 258 is 0x0102, whose two low bytes differ, so a wrong byte order would show. The arguments
    // are in record order: id, name, uid.
    std::unique_ptr<QMimeData> data(TextBrowser::createClientMimeData(258, QStringLiteral("Ab"), QStringLiteral("u=")));
    // Big-endian 64-bit id, then each string as a 32-bit byte length and
    // UTF-16 big-endian.
    const QByteArray expected = QByteArray::fromHex("0000000000000102"
                                                    "00000004" "00410062"
                                                    "00000004" "0075003d");
    QCOMPARE(data->data("vmx/clientUIDList"), expected);
    // No plain text or URL format is offered beside it, so a target that takes text gets nothing
    // from this drag.
    QCOMPARE(data->formats(), QStringList{"vmx/clientUIDList"});
}

void TestTextBrowserLinks::dragPixmapSize() {
    TextBrowser view(nullptr, 0);
    const QPixmap pixmap = view.createDragPixmap(QStringLiteral("Nickname"));
    // Measured with the view's own font, so the expected size holds whatever font the machine has.
    const QFontMetrics metrics(view.font());
    QCOMPARE(pixmap.size(), QSize(metrics.horizontalAdvance(QStringLiteral("Nickname")) + 45, metrics.height() + 6));
}

void TestTextBrowserLinks::bbcodeTextKeepsLines() {
    TextBrowser view(nullptr, 0);
    view.setBBCodeText(QStringLiteral("[b]bold[/b]\nsecond line\n\n"));
    // The line break between the two lines stays, the two at the end are dropped.
    QCOMPARE(view.toPlainText(), QStringLiteral("bold\nsecond line"));
    QTextCursor bold = view.document()->find(QStringLiteral("bold"));
    QCOMPARE(bold.charFormat().fontWeight(), int(QFont::Bold));
}

// Neither the view's own slot nor Qt's setSource (as a relative link or
// the history would call it) replaces the text by a file's.
void TestTextBrowserLinks::noSourceIsEverLoaded() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath(QStringLiteral("page.html"));
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<p>LOADED FROM FILE</p>");
    file.close();
    TextBrowser view(nullptr, 0);
    view.setHtml(QStringLiteral("<p>kept</p>"));
    view.setSource(QUrl::fromLocalFile(page));
    // Through the base pointer the calls go to QTextBrowser's interface, which would load the page
    // if the view did not prevent it.
    QTextBrowser* base = &view;
    base->setSource(QUrl::fromLocalFile(page));
    base->setSource(QUrl::fromLocalFile(page), QTextDocument::HtmlResource);
    base->backward();
    QCOMPARE(view.toPlainText(), QStringLiteral("kept"));
    // The refused page must not be remembered as the source or enter the history, from where going
    // back could load it.
    QVERIFY(base->source().isEmpty());
    QVERIFY(!base->isBackwardAvailable());
}

// Creates the QApplication that widgets, clipboard and tooltips need before any test runs.
QTEST_MAIN(TestTextBrowserLinks)
#include "tst_textbrowser_links.moc"
