// The inbox and composer forms as the user meets them on a real X server:
// object names, texts, tool tips, buddies, limits, sizes and Tab order; the
// form's own connections are made once and nothing is connected by name.
// A picture of each goes to <build>/screenshots/ for review.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <memory>

#include "shell/mainwindow.h"
#include "foundation/uilog.h"
#include "chat/offlinemessages/offlinemessagesdialog.h"
#include "chat/offlinemessages/offlinemessagesdialogmanager.h"
#include "chat/offlinemessages/offlinemessagesmodel.h"
#include "chat/offlinemessages/offlinemessagesnew.h"
#include "chat/offlinemessages/offlinemessagesview.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svidentities.h"
#include "servertabs/textbrowser.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/esclineedit.h"
#include "widgets/improvedtexteditdrop.h"

namespace {

// Stands in for the contact list. The composers offer these three names as available contacts and
// resolve recipients to the uids given here.
class ListedContacts : public SvIdentities {
public:
    QList<Contact> contacts() const override {
        return {{QStringLiteral("Alice"), {QStringLiteral("aliceUid=")}},
                {QStringLiteral("Bob"), {QStringLiteral("bobUid=")}},
                {QStringLiteral("Carol"), {QStringLiteral("carolUid=")}}};
    }
};

// The names of the widgets in the window's Tab chain that can take Tab
// focus and are shown (disabled ones included), in order, once round; an
// unnamed widget is named by its class (a button box's button by its box).
QStringList tabChain(QWidget* window) {
    QStringList chain;
    // Qt's focus chain is a ring, so the walk ends when it comes back to the window.
    for (QWidget* w = window->nextInFocusChain(); w != nullptr && w != window; w = w->nextInFocusChain()) {
        // isVisibleTo() leaves out widgets hidden on purpose, such as the composer's notice label.
        // Disabled widgets pass, so the order does not change with the state of the buttons.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window)) continue;
        if (!w->objectName().isEmpty())
            chain << w->objectName();
        else if (qobject_cast<QDialogButtonBox*>(w->parentWidget()))
            chain << w->parentWidget()->objectName();
        else
            chain << QString::fromLatin1(w->metaObject()->className());
    }
    return chain;
}

// Counts the close events a window gets.
class CloseCounter : public QObject {
public:
    // Keeps no pointer to the window, so the counter may outlive a window that is deleted by its
    // own closing.
    explicit CloseCounter(QWidget* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) ++count;
        // Returning false lets the event go on to the window, which closes as usual.
        return false;
    }
};

// Reads the visible text of the three widget kinds that the table covers; other widgets count as
// having none. An ampersand marking a shortcut is part of the result, as in "&Reply".
QString textOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title();
    return {};
}

}  // namespace

// Drives the inbox and the composer without a server: the tests click, type and call the handlers
// directly, then read widgets, tool tips and log lines. The environment set in initTestCase() must
// exist before the first form is built, and cleanup() removes forms that a test has left behind.
class TestOfflineMessagesForms : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    QString m_shots;

    // Any name other than "inbox" builds a composer, here for connection 1.
    std::unique_ptr<QWidget> build(const QString& form) {
        if (form == QLatin1String("inbox")) return std::make_unique<OfflineMessagesDialog>(nullptr);
        return std::make_unique<OfflineMessagesNew>(1);
    }
    void save(QWidget* widget, const QString& name) {
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        // Lets pending layout and paint events run first, so that the picture shows the finished
        // form.
        QCoreApplication::processEvents();
        const QPixmap shot = widget->grab();
        QVERIFY(shot.width() > 300 && shot.height() > 300);
        QVERIFY(shot.save(m_shots + QLatin1Char('/') + name));
    }

private slots:
    void initTestCase();
    void cleanup();
    void formsKeepNamesTextsAndTabOrder_data();
    void formsKeepNamesTextsAndTabOrder();
    void limitsAndOwnConnections();
    void recipientEntries();
    void notices_data();
    void notices();
    void noQuestionWhileQuitting();
    void deletedWhileAnEntryHasTheFocus();
    void missingPiecesAreNamed_data();
    void missingPiecesAreNamed();
    void screenshots();

private:
    // Searches by the plain nickname in Qt::UserRole, because the display text can carry more, as
    // in "Dave %1%2 (42)". An unknown nickname gives an invalid index, which onClickedAdd() treats
    // as a request for an empty entry.
    static QModelIndex contact(OfflineMessagesNew& compose, const QString& nickname) {
        QStandardItemModel* model = compose.contactsModel();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data(Qt::UserRole).toString() == nickname) return model->index(r, 0);
        return {};
    }
    // Sorted, so comparisons do not depend on the order in which the composer keeps its entries.
    static QStringList entryTexts(const OfflineMessagesNew& compose) {
        QStringList texts;
        for (EscLineEdit* entry : compose.entries()) texts << entry->text();
        texts.sort();
        return texts;
    }
};

void TestOfflineMessagesForms::initTestCase() {
    QVERIFY(m_config.isValid());
    // Set before the first SettingsDatabase::instance() call below, so that the database is opened
    // with the temporary folder already in place.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    ServerViewSeams::current().identities = std::make_shared<ListedContacts>();
    m_shots = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(m_shots));
}

// Runs after each test and each data row, failed ones included. This is why tests may create forms
// with new and leave them: a form still open is found among the top-level widgets and deleted
// here.
void TestOfflineMessagesForms::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<OfflineMessagesDialog*>(w) || qobject_cast<OfflineMessagesNew*>(w)) delete w;
}

// In texts the five fields are split by position, so empty ones must stay.
// "label|&Subject:||subjectLineEdit|1" means the label named "label", its text, no tool tip, the
// buddy subjectLineEdit, and enabled.
void TestOfflineMessagesForms::formsKeepNamesTextsAndTabOrder_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QSize>("size");
    // "object name|text|tool tip|buddy|enabled" of each widget that shows a text.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("tabOrder");
    QTest::newRow("inbox") << "inbox" << "OfflineMessagesDialog" << QSize(460, 500)
                           << QStringList{"pushButtonNewMessage|&Compose|Compose new message<br>(Ctrl+N)||1",
                                          "pushButtonReply|&Reply|Reply to selected message<br>(Ctrl+R)||0",
                                          "pushButtonDelete|&Delete|Delete selected messages<br>(Del)||0",
                                          "pushButtonReload|Reload|Reload messages<br>(F5)||1",
                                          "label|Subject:|||1", "groupBox||||1"}
                           << QStringList{"pushButtonNewMessage", "pushButtonReply", "pushButtonDelete",
                                          "messagesTreeView", "offlineBrowser", "pushButtonReload", "buttonBox"};
    // The empty recipient entry sits in the recipients area, first after it.
    QTest::newRow("composer") << "composer" << "OfflineMessagesNew" << QSize(534, 400)
                              << QStringList{"label_2|Recipients:|||1", "label|&Subject:||subjectLineEdit|1",
                                             "label_3|Available Contacts:|||1", "pushButtonSend|Send|||0",
                                             "cancelButton|Cancel|||1"}
                              << QStringList{"scrollArea", "EscLineEdit", "subjectLineEdit", "offlineTextEdit",
                                             "contactsListView", "pushButtonSend", "cancelButton"};
}

void TestOfflineMessagesForms::formsKeepNamesTextsAndTabOrder() {
    QFETCH(QString, form);
    QFETCH(QString, objectName);
    QFETCH(QSize, size);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, tabOrder);
    // No slot of these windows is meant to be connected by its name.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("connectSlotsByName")));
    std::unique_ptr<QWidget> window = build(form);
    QCOMPARE(window->objectName(), objectName);
    // A platform with large fonts may need more room than the designed size, so each dimension is
    // raised to the minimum hint. A design of 460x500 with a hint of 480x300 gives 480x500.
    QCOMPARE(window->size(), size.expandedTo(window->minimumSizeHint()));
    for (const QString& row : texts) {
        const QStringList part = row.split(QLatin1Char('|'));
        auto* w = window->findChild<QWidget*>(part[0]);
        QVERIFY2(w, qPrintable(part[0]));
        QCOMPARE(textOf(w), part[1]);
        QCOMPARE(w->toolTip(), part[2]);
        // Other widgets have no buddy, so their fourth field is not compared.
        if (auto* label = qobject_cast<QLabel*>(w))
            QCOMPARE(label->buddy() ? label->buddy()->objectName() : QString(), part[3]);
        QCOMPARE(w->isEnabled(), part[4] == QLatin1String("1"));
    }
    // The chain is read after showing, when the entries and buttons have their final visibility.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Compared as one string, so that a failure prints the whole order and not just the first
    // differing index.
    QCOMPARE(tabChain(window.get()).join(QLatin1Char(' ')), tabOrder.join(QLatin1Char(' ')));
}

void TestOfflineMessagesForms::limitsAndOwnConnections() {
    OfflineMessagesDialog inbox(nullptr);
    auto* subject = inbox.findChild<QLineEdit*>(QStringLiteral("subjectLineEdit"));
    QVERIFY(subject->isReadOnly());
    // Together with the Tab chain of the inbox, which does not list the subject: it displays text
    // and is never a stop.
    QCOMPARE(subject->focusPolicy(), Qt::NoFocus);
    // The browser refuses drops while the window accepts them, so something dropped over the text
    // is offered to the window.
    QVERIFY(!inbox.findChild<TextBrowser*>(QStringLiteral("offlineBrowser"))->acceptDrops());
    QVERIFY(inbox.acceptDrops());
    auto* splitter = inbox.findChild<QSplitter*>(QStringLiteral("splitter"));
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    OfflineMessagesView* view = inbox.view();
    QCOMPARE(view->objectName(), QStringLiteral("messagesTreeView"));
    QCOMPARE(view->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(!view->hasAutoScroll());
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!view->showDropIndicator());
    QVERIFY(view->dragEnabled());
    QCOMPARE(view->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QVERIFY(!view->rootIsDecorated());
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(view->isSortingEnabled());
    QVERIFY(!view->header()->sectionsMovable());
    // Close closes, once.
    auto* box = inbox.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Close);
    {
        // On the heap, because closing may delete the form; if it does not, cleanup() will.
        auto* shown = new OfflineMessagesDialog(nullptr);
        shown->show();
        CloseCounter closes(shown);
        QTest::mouseClick(shown->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->buttons().value(0),
                          Qt::LeftButton);
        QCOMPARE(closes.count, 1);
    }

    OfflineMessagesNew compose(1);
    QCOMPARE(compose.subjectLine()->maxLength(), 200);
    QCOMPARE(compose.textEdit()->maxLength(), 4096);
    QVERIFY(compose.textEdit()->acceptRichText());
    QCOMPARE(compose.findChild<QSplitter*>(QStringLiteral("splitter"))->orientation(), Qt::Horizontal);
    QCOMPARE(compose.findChild<QListView*>(QStringLiteral("contactsListView"))->minimumWidth(), 100);
    auto* notice = compose.noticeLabel();
    QCOMPARE(notice->styleSheet(), QStringLiteral("color: red;"));
    QVERIFY(notice->wordWrap());
    QCOMPARE(notice->alignment(), Qt::AlignCenter);
    // The composer has not been shown, so isVisible() would be false for any child. isVisibleTo()
    // asks whether the label would appear along with its window.
    QVERIFY(!notice->isVisibleTo(&compose));
    QVERIFY(compose.recipientsArea()->widgetResizable());
    QCOMPARE(compose.recipientsArea()->height(), 50);
    {
        auto* shown = new OfflineMessagesNew(1);
        shown->show();
        CloseCounter closes(shown);
        QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QCOMPARE(closes.count, 1);
    }
    {
        // Composing for no connection is a broken invariant, logged by its
        // expression.
        QStringList lines;
        uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
        OfflineMessagesNew::openCompose(0, QString(), QString());
        // The observer refers to the local list, so it has to be removed before the block ends.
        uilog::setObserverForTesting({});
        QCOMPARE(lines.size(), 1);
        QVERIFY2(uilog::isAssertionLineOf(lines.at(0), QStringLiteral("scHandlerID")), qPrintable(lines.at(0)));
        // Deletes a composer the call may have opened. The one named compose is on the stack and
        // is a top-level widget too, so it must be skipped.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<OfflineMessagesNew*>(top) && top != &compose) delete top;
    }
    {
        // Send runs once per click: one unresolved recipient, one log line.
        QStringList lines;
        uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
        OfflineMessagesNew once(1);
        // No contact has this name, so the recipient cannot be resolved and sending fails before
        // anything goes out.
        QTest::keyClicks(once.entries().value(0), QStringLiteral("Nobody"));
        once.textEdit()->setPlainText(QStringLiteral("text"));
        // The button starts out disabled; a recipient and a text together enable it. A click on a
        // disabled button would do nothing and leave the log count at 0.
        QVERIFY(once.sendButton()->isEnabled());
        QTest::mouseClick(once.sendButton(), Qt::LeftButton);
        uilog::setObserverForTesting({});
        // Filtered by text, since other lines may be logged along the way. A click handler
        // connected twice would log this one twice.
        QCOMPARE(lines.filter(QStringLiteral("Failed to prepare offline message.")).size(), 1);
    }
    // A typed 4097th character is refused at the limit.
    compose.textEdit()->setPlainText(QString(4096, QLatin1Char('x')));
    // Created after the text was filled, so the spy counts just the typed key: reaching exactly
    // 4096 characters is allowed, one more is not.
    QSignalSpy reached(compose.textEdit(), &ImprovedTextEdit::limitReached);
    compose.textEdit()->moveCursorToEnd();
    QTest::keyClick(compose.textEdit(), Qt::Key_Y);
    QCOMPARE(compose.textEdit()->toPlainText().size(), 4096);
    QCOMPARE(reached.count(), 1);
    // The signal carries the limit itself, which the notice then shows to the user.
    QCOMPARE(reached.first().first().toInt(), 4096);
}

// Contacts double-clicked into the recipients, Backspace, and the area's
// growth up to three entries.
void TestOfflineMessagesForms::recipientEntries() {
    // A new composer already has one empty entry, which the first added contact fills. Bob and
    // Carol find no empty entry and get new ones.
    OfflineMessagesNew compose(1);
    compose.show();
    QVERIFY(QTest::qWaitForWindowExposed(&compose));
    QCOMPARE(compose.entries().size(), 1);
    // The height with one entry is the reference for the later comparisons, so no pixel value is
    // fixed here.
    const int oneHigh = compose.recipientsArea()->height();
    // Backspace in the only entry, empty, leaves it.
    QTest::keyClick(compose.entries().first(), Qt::Key_Backspace);
    QCOMPARE(compose.entries().size(), 1);
    // A double-click fills the empty entry; the same contact again adds nothing.
    compose.onClickedAdd(contact(compose, QStringLiteral("Alice")));
    compose.onClickedAdd(contact(compose, QStringLiteral("Alice")));
    QCOMPARE(entryTexts(compose), QStringList{QStringLiteral("Alice")});
    // The entry shows the nickname, but the composer keeps the uid for it, and the uid is what
    // identifies the recipient.
    QCOMPARE(compose.uidOf(compose.entries().first()), QStringLiteral("aliceUid="));
    QCOMPARE(compose.recipientsArea()->height(), oneHigh);
    compose.onClickedAdd(contact(compose, QStringLiteral("Bob")));
    compose.onClickedAdd(contact(compose, QStringLiteral("Carol")));
    // A nickname a database search found keeps its place markers as written.
    compose.onClientFindDB(42, QStringLiteral("daveUid="), QStringLiteral("Dave %1%2"), 0, 0, QString());
    const QModelIndex dave = contact(compose, QStringLiteral("Dave %1%2"));
    QVERIFY(dave.isValid());
    // The number is the database id passed above. Building this text with chained arg() calls
    // would replace the %1 and %2 inside the nickname.
    QCOMPARE(dave.data(Qt::DisplayRole).toString(), QStringLiteral("Dave %1%2 (42)"));
    // A search result joins the available contacts but does not become a recipient by itself.
    QCOMPARE(entryTexts(compose), (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Carol")}));
    const int threeHigh = compose.recipientsArea()->height();
    QVERIFY(threeHigh > oneHigh);
    // A fourth entry scrolls instead of growing the area.
    compose.onClickedAdd(QModelIndex());
    // An invalid index adds an empty entry, the fourth after Alice, Bob and Carol.
    QCOMPARE(compose.entries().size(), 4);
    QCOMPARE(compose.recipientsArea()->height(), threeHigh);
    // Backspace in an empty entry among others removes it; the area stays.
    EscLineEdit* empty = nullptr;
    for (EscLineEdit* entry : compose.entries())
        if (entry->text().isEmpty()) empty = entry;
    QVERIFY(empty);
    QTest::keyClick(empty, Qt::Key_Backspace);
    QCOMPARE(compose.entries().size(), 3);
    // Three entries are left and the area had its full height with three, so removing the fourth
    // changes nothing.
    QCOMPARE(compose.recipientsArea()->height(), threeHigh);
    // Filled entries are not removed by Backspace: it edits them.
    QTest::keyClick(compose.entries().first(), Qt::Key_Backspace);
    QCOMPARE(compose.entries().size(), 3);
}

// Both notices appear as tool tips. The send flag picks the trigger: pressing Send without text,
// or typing one character beyond the limit.
void TestOfflineMessagesForms::notices_data() {
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("tip");
    QTest::newRow("empty text sends nothing") << true << QStringLiteral("Message is empty");
    QTest::newRow("text limit") << false << QStringLiteral("Character limit reached (4096)");
}

void TestOfflineMessagesForms::notices() {
    QFETCH(bool, send);
    QFETCH(QString, tip);
    OfflineMessagesNew compose(1);
    compose.show();
    QVERIFY(QTest::qWaitForWindowExposed(&compose));
    // A recipient is present in both rows, so in the first row the missing text is what stops the
    // sending.
    compose.onClickedAdd(contact(compose, QStringLiteral("Alice")));
    if (send) {
        compose.onClickedSend();
        QCOMPARE(compose.pendingSends(), 0);
        // A refused send leaves the recipient in place, so the user can add the text and try
        // again.
        QCOMPARE(entryTexts(compose), QStringList{QStringLiteral("Alice")});
    } else {
        compose.textEdit()->setPlainText(QString(4096, QLatin1Char('x')));
        compose.textEdit()->moveCursorToEnd();
        QTest::keyClick(compose.textEdit(), Qt::Key_Y);
    }
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), tip, 10000);
    // Hides the tip so that it is not still showing when the next row starts.
    QToolTip::hideText();
}

// The question about an unsent message is not asked while the program quits.
void TestOfflineMessagesForms::noQuestionWhileQuitting() {
    auto* compose = new OfflineMessagesNew(1);
    compose->show();
    compose->onClickedAdd(contact(*compose, QStringLiteral("Alice")));
    compose->textEdit()->setPlainText(QStringLiteral("unsent"));
    // Turns null when the composer is deleted, which may happen some time after close() has
    // returned.
    const QPointer<OfflineMessagesNew> watched(compose);
    MainWindow::setClosingForTesting(true);
    const bool closed = compose->close();
    // Reset before the first check: a failing QVERIFY returns at once and would leave the quitting
    // state set for the tests that follow.
    MainWindow::setClosingForTesting(false);
    QVERIFY(closed);
    QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), 10000);
}

// A composer deleted while it is the active window and a recipient entry
// has the focus: the window closes inside the widget's own teardown, and
// the entry's focus loss must no longer reach the composer, whose own part
// is gone by then (its edited marks and recipient table already freed).
void TestOfflineMessagesForms::deletedWhileAnEntryHasTheFocus() {
    auto* compose = new OfflineMessagesNew(1);
    compose->show();
    compose->activateWindow();
    // An entry can hold the focus only in an active window, so without this wait the deletion
    // would cause no focus loss and the test would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(compose, 10000));
    EscLineEdit* entry = compose->entries().value(0);
    QVERIFY(entry);
    entry->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(entry->hasFocus(), 10000);
    // A name that is not among the contacts leaves an edited, unresolved entry, the state in which
    // a focus loss has work to do.
    QTest::keyClicks(entry, QStringLiteral("Zed"));
    QStringList lines;
    // Installed after the typing, so the list can hold nothing but lines written during the
    // deletion.
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
    delete compose;
    uilog::setObserverForTesting({});
    // No lookup and no line: nothing of the composer ran after it was gone.
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

// The composer names every piece it cannot find on its way to its
// connection's tab, once when it is built and again when it sends: without
// a main window there is no tab manager and no tab either.
void TestOfflineMessagesForms::missingPiecesAreNamed_data() {
    // Each missing piece takes the ones behind it along. Without the main window three expressions
    // are logged, without the tab manager two, and without the tab one, in the order of the
    // lookup.
    QTest::addColumn<int>("missing");
    QTest::addColumn<QStringList>("expressions");
    using Missing = OfflineMessagesDialogManager::Missing;
    QTest::newRow("no main window") << int(Missing::MainWindow)
                                    << QStringList{QStringLiteral("mainWindow"), QStringLiteral("serverViewManager"),
                                                   QStringLiteral("serverView")};
    QTest::newRow("no tab manager") << int(Missing::ServerViewManager)
                                    << QStringList{QStringLiteral("serverViewManager"), QStringLiteral("serverView")};
    QTest::newRow("no tab") << int(Missing::ServerView) << QStringList{QStringLiteral("serverView")};
}

void TestOfflineMessagesForms::missingPiecesAreNamed() {
    QFETCH(int, missing);
    QFETCH(QStringList, expressions);
    OfflineMessagesDialogManager* manager = OfflineMessagesDialogManager::instance();
    // The manager is a shared instance, so its hook is kept here and put back before the test
    // ends.
    const auto previous = manager->missingOf;
    // Makes the lookup report a piece as missing, so no real window has to be built and taken
    // apart.
    manager->missingOf = [missing](uint64) { return OfflineMessagesDialogManager::Missing(missing); };
    QStringList lines;
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
    // Count and order both have to match. It reads the shared list, so the caller chooses which
    // lines are in it at that moment.
    const auto checkLines = [&lines, &expressions]() -> bool {
        if (lines.size() != expressions.size()) return false;
        for (int i = 0; i < lines.size(); ++i)
            if (!uilog::isAssertionLineOf(lines.at(i), expressions.at(i))) return false;
        return true;
    };
    auto* compose = new OfflineMessagesNew(1);
    const bool built = checkLines();
    // Copied before the list is cleared for the second phase; a failure message at the end can
    // still show these lines.
    const QStringList builtLines = lines;
    lines.clear();
    // An empty text would end the sending with a notice, so the composer needs some text here.
    compose->textEdit()->setPlainText(QStringLiteral("text"));
    compose->onClickedSend();
    // Sending may log other lines as well, so just the assertion lines are compared with the
    // expected expressions.
    const QStringList sentLines = lines.filter(QStringLiteral("Assertion"));
    lines = sentLines;
    const bool sent = checkLines();
    uilog::setObserverForTesting({});
    manager->missingOf = previous;
    // Observer, hook and composer are all dealt with before the checks below, since a failed check
    // leaves the function immediately.
    delete compose;
    QVERIFY2(built, qPrintable(builtLines.join(QLatin1Char('\n'))));
    QVERIFY2(sent, qPrintable(sentLines.join(QLatin1Char('\n'))));
}

// Fills both forms by calling the handlers that normally receive server answers, checks the
// layout, and saves the pictures. The forms stay open at the end and are deleted by cleanup().
void TestOfflineMessagesForms::screenshots() {
    auto* inbox = new OfflineMessagesDialog(nullptr);
    inbox->setWindowTitle(QStringLiteral("Offline Messages on Loopback"));
    inbox->showDialog(false);
    inbox->onOfflineMessageList(1, QStringLiteral("aliceUid="), QStringLiteral("Lunch on Friday?"), 1700000000, 0);
    inbox->onOfflineMessageList(2, QStringLiteral("bobUid="), QString(), 1690000000, 1);
    inbox->onOfflineMessageList(3, QStringLiteral("carolUid="), QStringLiteral("Release notes"), 1680000000, 1);
    // Delivers the body for message 1, which is already listed. It contains markup, leading spaces
    // and blank lines, so the picture shows how these are displayed.
    inbox->onOfflineMessageGet(1, QStringLiteral("aliceUid="), QStringLiteral("Lunch on Friday?"),
                               QStringLiteral("Hi,\n  are you in for [b]lunch[/b] on Friday?\n\nAlice"), 1700000000);
    // Three list entries make three rows; the body that came afterwards adds none.
    QCOMPARE(inbox->model()->rowCount(), 3);
    save(inbox, QStringLiteral("offlinemessagesdialog.png"));
    // The subject column takes the room the others leave, and stays resizable.
    QVERIFY(inbox->view()->columnWidth(1) > inbox->view()->columnWidth(2));
    QVERIFY(inbox->view()->columnWidth(1) > 100);
    // The Stretch mode would fill the free room too, but would keep the user from dragging the
    // column.
    QCOMPARE(inbox->view()->header()->sectionResizeMode(1), QHeaderView::Interactive);

    auto* compose = new OfflineMessagesNew(1);
    // Watches the contacts model for broken row or index rules while the calls below use it. The
    // composer is its parent and deletes it.
    new QAbstractItemModelTester(compose->contactsModel(), compose);
    compose->onClickedAdd(compose->contactsModel()->index(0, 0));
    compose->onClickedAdd(compose->contactsModel()->index(1, 0));
    compose->subjectLine()->setText(QStringLiteral("Release notes"));
    compose->textEdit()->setPlainText(QStringLiteral("The notes are in the usual place."));
    // The first contact went into the entry that was already there and the second got a new one,
    // hence two.
    QCOMPARE(compose->entries().size(), 2);
    save(compose, QStringLiteral("offlinemessagesnew.png"));
}

QTEST_MAIN(TestOfflineMessagesForms)
#include "tst_offlinemessages_forms.moc"
