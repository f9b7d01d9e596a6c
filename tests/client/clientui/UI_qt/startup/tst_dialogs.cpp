// The message dialog and the poke dialog: titles and icons by kind, sizes,
// the setup variant's profile reset, links through the opener, one poke
// dialog per server, growth up to ten pokes, client links and the chat
// style's name.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "shell/linkopener.h"
#include "shell/messagedialog.h"
#include "shell/pokedialog.h"
#include "foundation/settings/settingsdatabase.h"

// Drives MsgDialog and PokeDialog directly and checks what they show, store and pass on. Callbacks
// installed before each test stand in for the desktop, the yes/no prompt, the server link queue
// and the log, and each appends to its own list, so a test reads an action's outcome from those
// lists. Settings are written through the shared SettingsDatabase, so tests remove the keys they
// depend on or leave behind. Dialogs that are closed live on the heap and are watched through a
// QPointer, while those merely built and called sit on the stack.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test touches the settings, so the configuration folder named in
    // the environment is already the temporary one. The uint64 registration lets signal arguments
    // of that type be recorded by name, as the QSignalSpy in pokeLinks needs.
    void initTestCase() {
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        qRegisterMetaType<uint64>("uint64");
    }
    // Qt Test calls this before every test function and again for each data row, so a row never
    // sees links or log lines left by the previous one.
    void init() {
        m_opened.clear();
        m_asked.clear();
        m_queued.clear();
        m_logs.clear();
        LinkOpener::setDesktopOpener([this](const QUrl& url) {
            m_opened.append(url.toString());
            return true;
        });
        // Answers "no" to every question: a link that was asked about lands in m_asked and must
        // then be missing from m_opened.
        LinkOpener::setPrompt([this](const QUrl& url) {
            m_asked.append(url.toString());
            return false;
        });
        LinkOpener::setServerLinkHandler([this](const QString& link) { m_queued.append(link); });
        uilog::setObserverForTesting([this](int, const QString& text, const QString&) { m_logs.append(text); });
    }
    // The installed lambdas capture this object and write to its lists, so they are taken out
    // again after each row, also when the test failed.
    void cleanup() {
        LinkOpener::resetToDefaults();
        uilog::setObserverForTesting({});
    }

    void kinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("icon");
        QTest::newRow("plain") << 0 << QCoreApplication::applicationName() << false;
        QTest::newRow("warning") << 1 << "Warning" << true;
        QTest::newRow("error") << 2 << "Error" << true;
        QTest::newRow("info") << 3 << "Info" << true;
        // 7 lies outside the known kinds 0 to 3: it still gets an icon, with the neutral title
        // "Message".
        QTest::newRow("unknown") << 7 << "Message" << true;
    }
    void kinds() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(bool, icon);
        // On the heap because closing the dialog deletes it; a stack object would be destroyed
        // twice.
        auto* dialog = new MsgDialog(nullptr, QStringLiteral("Hello"), kind);
        // Shown before the checks, since isVisible() on the label stays false as long as its
        // window is hidden.
        dialog->show();
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->imgLabel->isVisible(), icon);
        if (kind >= 1 && kind <= 3) {
            const int s = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
            QCOMPARE(dialog->imgLabel->width(), s);
            QVERIFY(dialog->minimumHeight() >= s);
        }
        QPointer<MsgDialog> guard(dialog);
        dialog->close();
        // The deletion may come only with a later event, so the check keeps the event loop running
        // until the QPointer turns null.
        QTRY_VERIFY(guard.isNull());  // deletes itself
    }

    void longTitleWidens() {
        auto* dialog = new MsgDialog(nullptr, QStringLiteral("x"), 3);
        const QString title(80, QLatin1Char('W'));
        dialog->setTitle(title);
        // 80 wide letters make the title the widest part; the minimum width must cover its advance
        // in the dialog's font plus 86 pixels.
        QVERIFY(dialog->minimumWidth() >= QFontMetrics(dialog->font()).horizontalAdvance(title) + 86);
        delete dialog;
    }

    // Each row names the one list the link should reach; an empty column means that callback must
    // not have been called. The file link has all three empty: it is dropped without even a
    // question.
    void links_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("queued");
        QTest::newRow("no scheme is a web address") << "example.com/a" << "http://example.com/a" << "" << "";
        QTest::newRow("https") << "https://example.com" << "https://example.com" << "" << "";
        QTest::newRow("server link queued") << "vmxserver://host:1" << "" << "" << "vmxserver://host:1";
        QTest::newRow("other scheme asks, default no") << "ftp://example.com" << "" << "ftp://example.com" << "";
        QTest::newRow("file refused") << "file:///etc/passwd" << "" << "" << "";
    }
    void links() {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        QFETCH(QString, asked);
        QFETCH(QString, queued);
        MsgDialog dialog(nullptr, QStringLiteral("<a href=\"x\">x</a>"), 0);
        // Calls the slot directly, so the link in the dialog's own text plays no part here.
        dialog.onAnchorClicked(QUrl(link));
        // Joining checks content and count together: no call gives "", one call gives the link
        // itself, and two would give both with a space between.
        QCOMPARE(m_opened.join(' '), opened);
        QCOMPARE(m_asked.join(' '), asked);
        QCOMPARE(m_queued.join(' '), queued);
    }

    // A host message asks for external links: a click on one still goes
    // through the opener, which asks before a scheme that is no web link.
    void clickedLinkOfHostMessageGoesThroughTheOpener() {
        auto* dialog = new MsgDialog(nullptr, QStringLiteral("<a href=\"ftp://example.com\">a long link text</a>"), 3);
        QPointer<MsgDialog> guard(dialog);
        dialog->setOpenExternalLinks(true);
        dialog->resize(400, 200);
        dialog->show();
        // The text position is turned into a click point below, which needs the window on screen
        // with its final layout.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTextCursor cursor(dialog->msgTextBrowser->document());
        // The link text starts at position 0, so position 3 falls inside it. cursorRect() answers
        // in viewport coordinates, which is why the click goes to the viewport.
        cursor.setPosition(3);
        const QPoint at = dialog->msgTextBrowser->cursorRect(cursor).center();
        QTest::mouseClick(dialog->msgTextBrowser->viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(m_asked.join(' '), QStringLiteral("ftp://example.com"), 10000);
        QVERIFY(m_opened.isEmpty());
        // Goes through the guard: if the dialog has already deleted itself this is a delete of
        // null, which does nothing.
        delete guard.data();
    }

    void setupVariantResetsOnlyNamedProfiles() {
        SettingsDatabase* s = SettingsDatabase::instance();
        // The dialog below gets an empty playback name and the capture name "mic". Clearing the
        // nameless playback key first means that finding it later could only be the dialog's
        // doing.
        s->remove("Profiles", "Playback/");
        QString openedWith;
        MsgDialog::setOptionsOpener([&](const QString& p, const QString& c) { openedWith = p + '|' + c; });
        auto* dialog = new MsgDialog(nullptr, QStringLiteral("Device missing"), 1, true, QString(), QStringLiteral("mic"));
        dialog->show();
        QCOMPARE(dialog->buttonBox->buttons().size(), 2);
        dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(s->getValue("Profiles", "Capture/mic").toString(), MsgDialog::defaultDeviceRecord());
        QVERIFY(!s->exists("Profiles", "Playback/"));
        QVERIFY(openedWith.isEmpty());

        // Removes the record the OK button wrote, so the last check shows that Setup leaves the
        // profile alone.
        s->remove("Profiles", "Capture/mic");
        dialog = new MsgDialog(nullptr, QStringLiteral("Device missing"), 1, true, QString(), QStringLiteral("mic"));
        dialog->show();
        for (QAbstractButton* b : dialog->buttonBox->buttons())
            if (b->text() == QLatin1String("Setup")) b->click();
        // The opener joins both names with '|': an empty playback name and "mic" give "|mic".
        QCOMPARE(openedWith, QStringLiteral("|mic"));
        QVERIFY(!s->exists("Profiles", "Capture/mic"));
        // The opener holds a reference to the local openedWith, so it must not outlive this
        // function.
        MsgDialog::setOptionsOpener({});
    }

    void onePokeDialogPerServer() {
        QWidget parent;
        PokeDialog* a = PokeDialog::getPokeDialog(1, &parent);
        a->addPoke(QStringLiteral("first"), 5, QStringLiteral("Ann"));
        QCOMPARE(PokeDialog::getPokeDialog(1, &parent), a);
        a->addPoke(QStringLiteral("second"), 5, QStringLiteral("Ann"));
        QVERIFY(a->msgTextBrowser->toPlainText().contains("first\nsecond"));
        PokeDialog* b = PokeDialog::getPokeDialog(2, &parent);
        QVERIFY(a != b);
        QCOMPARE(a->windowTitle(), QStringLiteral("You Have Been Poked"));

        QPointer<PokeDialog> guard(a);
        a->show();
        a->close();
        QTRY_VERIFY(guard.isNull());
        PokeDialog* again = PokeDialog::getPokeDialog(1, &parent);
        // Not compared with the old pointer, whose address a new dialog could reuse. That the text
        // below is just "third", without the first two pokes, shows the dialog is new.
        QVERIFY(again != b);
        again->addPoke(QStringLiteral("third"), 5, QStringLiteral("Ann"));
        QCOMPARE(again->msgTextBrowser->toPlainText(), QStringLiteral("third"));
        delete again;
        delete b;
    }

    void growsUpToTenPokes() {
        PokeDialog dialog(3, nullptr);
        int heightAtTen = 0;
        for (int i = 1; i <= 12; ++i) {
            dialog.addPoke(QStringLiteral("poke number %1").arg(i), 1, QStringLiteral("x"));
            // The height after the tenth poke is the limit: pokes 11 and 12 must leave it
            // unchanged while the count still goes on to 12.
            if (i == 10) heightAtTen = dialog.minimumHeight();
        }
        QCOMPARE(dialog.minimumHeight(), heightAtTen);
        QCOMPARE(dialog.pokeCount(), 12);
        QVERIFY(dialog.minimumWidth() >=
                int(dialog.msgTextBrowser->document()->size().width()) + dialog.msgTextBrowser->verticalScrollBar()->width());
    }

    void pokeLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("menus");
        QTest::addColumn<QString>("opened");
        // The link carries three values that come back as signal arguments: 7 is the client id
        // (argument 0), "uidSeven" before the '~' is argument 4, and "Bob" after it is argument 3.
        QTest::newRow("client link opens the menu") << "client://7/uidSeven~Bob" << 1 << "";
        QTest::newRow("client id 0 ignored") << "client://0/uid" << 0 << "";
        QTest::newRow("web link to the desktop, unchanged") << "https://example.com" << 0 << "https://example.com";
        // Unlike MsgDialog, which turns such a link into a web address, the poke dialog opens
        // nothing for it.
        QTest::newRow("no http:// added here") << "example.com" << 0 << "";
    }
    void pokeLinks() {
        QFETCH(QString, link);
        QFETCH(int, menus);
        QFETCH(QString, opened);
        PokeDialog dialog(4, nullptr);
        dialog.addPoke(QStringLiteral("<a href=\"client://7/uidSeven~Bob\">Bob</a> pokes"), 7, QStringLiteral("Bob"));
        QSignalSpy spy(&dialog, &PokeDialog::fireContextMenu);
        dialog.onAnchorClicked(QUrl(link));
        QCOMPARE(spy.size(), menus);
        if (menus) {
            QCOMPARE(spy.first().at(0).toULongLong(), 7ull);
            QCOMPARE(spy.first().at(2).toBool(), true);
            QCOMPARE(spy.first().at(3).toString(), QStringLiteral("Bob"));
            QCOMPARE(spy.first().at(4).toString(), QStringLiteral("uidSeven"));
        }
        QCOMPARE(m_opened.join(' '), opened);
        // Right click over plain text: nothing.
        dialog.onLinkHovered(QString());
        dialog.onCustomContextMenuRequested(QPoint());
        // Compared with the row's count rather than 0, as the client link row has already fired
        // once by now.
        QCOMPARE(spy.size(), menus);
    }

    void chatStyleNameConfined() {
        // Stored before the dialog is built, because the log is read straight after the
        // constructor. The name tries to step out of the styles folder and must show up in the
        // log.
        SettingsDatabase::instance()->setValue("Application", "QtStyleSheet", "../x");
        PokeDialog dialog(5, nullptr);
        const QString logs = m_logs.join('\n');
        QVERIFY(logs.contains("../x"));
        // The refused name falls back to the default style, which the
        // program folder may or may not hold.
        if (QFile::exists(ConfigLocation::applicationPath() + "styles/default_chat.qss"))
            QVERIFY(!logs.contains("_chat.qss not found"));
        else
            QVERIFY(logs.contains("chat style default_chat.qss not found"));
        SettingsDatabase::instance()->remove("Application", "QtStyleSheet");
    }

private:
    QTemporaryDir m_config;
    QStringList m_opened, m_asked, m_queued, m_logs;
};

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
