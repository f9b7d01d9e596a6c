// The link opener: which schemes go where, and that other schemes ask first.

#include "logcapture.h"
#include "shell/linkopener.h"
#include "shell/messageboxlinkguard.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Lets the enum travel through QVariant, which addColumn and QFETCH need for the "result" column.
Q_DECLARE_METATYPE(LinkOpener::Result)

// Whatever reaches the desktop's URL handlers without the link opener.
class DesktopCatcher : public QObject {
    Q_OBJECT

public:
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }
};

class LinkOpenerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(logcapture::start()); }
    void cleanupTestCase() { logcapture::stop(); }
    void init();
    // The opener's handlers are set through static calls and capture this object, so they are put
    // back after each test and each data row.
    void cleanup() { LinkOpener::resetToDefaults(); }
    void schemes_data();
    void schemes();
    void serverLinkWithoutHandler();
    void defaultPromptAnswersNoOnEnter();
    void desktopFileHandsServerLinksToProgram();
    void messageBoxLinks_data();
    void messageBoxLinks();

private:
    // Filled by the handlers from init(), and m_asked by the prompt in schemes(); each list shows
    // one way a link can leave the opener.
    QStringList m_desktop;
    QStringList m_serverLinks;
    QStringList m_asked;
};

// Runs before each data row as well, so the counts start from zero. The prompt is not replaced
// here: a test that expects a question sets its own or uses the built-in one.
void LinkOpenerTest::init() {
    m_desktop.clear();
    m_serverLinks.clear();
    m_asked.clear();
    LinkOpener::setDesktopOpener([this](const QUrl& url) {
        m_desktop.append(url.toString());
        return true;
    });
    LinkOpener::setServerLinkHandler([this](const QString& link) { m_serverLinks.append(link); });
}

void LinkOpenerTest::schemes_data() {
    QTest::addColumn<QString>("link");
    // What the prompt replies if it is shown. The refused rows carry true, so a link that wrongly
    // reached the prompt would be opened and the row would fail.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<LinkOpener::Result>("result");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("toDesktop");
    QTest::addColumn<bool>("toQueue");

    using R = LinkOpener::Result;
    QTest::newRow("http") << "http://example.org/a" << false << R::OpenedInBrowser << false << true << false;
    // QUrl lowercases the scheme, so the recorded address differs from the text given here;
    // schemes() therefore compares only the number of desktop calls.
    QTest::newRow("https upper case") << "HTTPS://example.org/" << false << R::OpenedInBrowser << false << true << false;
    // The C++ literal "\\&" is one backslash and an ampersand, an escape that a pass through QUrl
    // might alter.
    QTest::newRow("server link") << "vmxserver://host:1234?password=x\\&y" << false << R::QueuedServerLink << false
                                 << false << true;
    // 70000 is above the highest port, 65535, and the link is still queued: the opener leaves
    // judging the port to whoever takes the link.
    QTest::newRow("server link with port 70000") << "vmxserver://host:70000" << false << R::QueuedServerLink << false
                                                 << false << true;
    QTest::newRow("mailto, answered yes") << "mailto:a@example.org" << true << R::OpenedAfterAsking << true << true
                                          << false;
    QTest::newRow("ftp, answered no") << "ftp://example.org/" << false << R::Declined << true << false << false;
    QTest::newRow("custom scheme, answered no") << "steam://run/1" << false << R::Declined << true << false << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << true << R::Refused << false << false << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << true << R::Refused << false << false << false;
    QTest::newRow("file") << "file:///etc/passwd" << true << R::Refused << false << false << false;
    QTest::newRow("file upper case") << "FILE:///etc/passwd" << true << R::Refused << false << false << false;
    QTest::newRow("no scheme") << "/etc/passwd" << true << R::Refused << false << false << false;
    QTest::newRow("empty") << "" << true << R::Refused << false << false << false;
}

void LinkOpenerTest::schemes() {
    QFETCH(QString, link);
    QFETCH(bool, answer);
    QFETCH(LinkOpener::Result, result);
    QFETCH(bool, asked);
    QFETCH(bool, toDesktop);
    QFETCH(bool, toQueue);
    LinkOpener::setPrompt([this, answer](const QUrl& url) {
        m_asked.append(url.toString());
        return answer;
    });

    QCOMPARE(LinkOpener::open(link), result);
    QCOMPARE(m_asked.size(), asked ? 1 : 0);
    QCOMPARE(m_desktop.size(), toDesktop ? 1 : 0);
    QCOMPARE(m_serverLinks.size(), toQueue ? 1 : 0);
    if (toQueue)  // the queue gets the text as written, escapes intact
        QCOMPARE(m_serverLinks.at(0), link);
}

void LinkOpenerTest::serverLinkWithoutHandler() {
    // Undoes the handler from init(). The link must then end as NoHandler and not fall back to the
    // desktop opener.
    LinkOpener::setServerLinkHandler(nullptr);
    QCOMPARE(LinkOpener::open(QStringLiteral("vmxserver://host")), LinkOpener::Result::NoHandler);
    QVERIFY(m_desktop.isEmpty());
}

void LinkOpenerTest::defaultPromptAnswersNoOnEnter() {
    // The real question, answered by pressing Enter on whatever button
    // has the focus by default: the answer must be no.
    LinkOpener::resetToDefaults();
    // The reset brought back the real prompt but also dropped the recording opener from init(), so
    // that one is set again; a wrong "yes" would then show up in m_desktop.
    LinkOpener::setDesktopOpener([this](const QUrl& url) {
        m_desktop.append(url.toString());
        return true;
    });
    bool sawBox = false;
    QTimer timer;
    timer.setInterval(20);
    // open() does not return while the modal question is up, so the key press has to come from a
    // timer that runs in the box's own event loop. It looks every 20 ms and does nothing until a
    // message box is the active modal widget.
    connect(&timer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        sawBox = true;
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        QTest::keyClick(box, Qt::Key_Return);
    });
    timer.start();
    QCOMPARE(LinkOpener::open(QStringLiteral("ftp://example.org/")), LinkOpener::Result::Declined);
    timer.stop();
    // Without this check, an opener that declined without asking would pass as well.
    QVERIFY(sawBox);
    QVERIFY(m_desktop.isEmpty());
}

void LinkOpenerTest::desktopFileHandsServerLinksToProgram() {
    // The desktop entry installed with the program makes it the handler of
    // server links clicked elsewhere; the link arrives as one argument.
    const QString path = qEnvironmentVariable("VMX_SOURCE_DIR") + "/client/clientui/UI_qt/shell/vmxclient.desktop";
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
    QMap<QString, QString> entry;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Splits at the first '=' only, so a value may contain more of them: "Exec=app --x=1 %u"
        // gives the key "Exec" and the value "app --x=1 %u". A group header such as "[Desktop
        // Entry]" has no '=', gives -1 and is skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            entry.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    QVERIFY(entry.value("Exec").endsWith(" %u"));
    // The value is a list separated by semicolons; a closing semicolon only adds an empty item,
    // which does not disturb the search.
    QVERIFY(entry.value("MimeType").split(';').contains("x-scheme-handler/" + LinkOpener::serverLinkScheme()));
    QCOMPARE(entry.value("Type"), QStringLiteral("Application"));
}

void LinkOpenerTest::messageBoxLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("toDesktop");
    QTest::addColumn<bool>("toQueue");
    QTest::newRow("file") << "file:///etc/passwd" << false << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
    QTest::newRow("data") << "data:text/html,x" << false << false;
    QTest::newRow("server link") << "vmxserver://127.0.0.1:9987" << false << true;
    QTest::newRow("https") << "https://example.org/news" << true << false;
}

// A message box showing a server's text with a link, clicked: the link goes
// through the opener; nothing reaches the desktop's own handlers.
void LinkOpenerTest::messageBoxLinks() {
    QFETCH(QString, link);
    QFETCH(bool, toDesktop);
    QFETCH(bool, toQueue);
    DesktopCatcher catcher;
    // From here QDesktopServices calls the catcher's open slot, found by its name, for these
    // schemes, so a link that bypasses the opener is recorded instead of starting a real program.
    for (const char* scheme : {"file", "javascript", "data", "vmxserver", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    MessageBoxLinkGuard::install();

    QMessageBox box(QMessageBox::Information, QStringLiteral("Host"),
                    QStringLiteral("<a href=\"%1\">WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW</a>").arg(link));
    // Shown with show() and not exec(), which would block before the click.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The name Qt itself gives to the text label inside a message box.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label != nullptr);
    // With this property on, the label would pass a clicked link straight to QDesktopServices.
    QVERIFY(!label->openExternalLinks());
    // The text is one line of link only: its middle is on the link.
    const QPoint middle(label->contentsRect().left() + label->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) +
                            label->indent() + label->margin(),
                        label->contentsRect().center().y());
    // The point lies about four letters in from the left edge, so it hits the link even when the
    // label is wider than its text.
    QTest::mouseClick(label, Qt::LeftButton, {}, middle);

    // Unregistered before the comparisons, because a failing one leaves the function at once and
    // the catcher is a local object.
    for (const char* scheme : {"file", "javascript", "data", "vmxserver", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QVERIFY2(catcher.opened.isEmpty(), qPrintable(catcher.opened.join(u' ')));
    // Comparing whole lists also catches a link that was delivered twice, changed on the way or
    // sent to both places; for refused links both lists must be empty.
    QCOMPARE(m_desktop, toDesktop ? QStringList{link} : QStringList());
    QCOMPARE(m_serverLinks, toQueue ? QStringList{link} : QStringList());
}

QTEST_MAIN(LinkOpenerTest)
#include "tst_linkopener.moc"
