// The chat input as the program puts it together: the real main window with
// the chat installed, a real server tab logged in through the real library
// to the loopback server. What is typed and sent on Return reaches the
// server as BBCode and the current chat tab, Up brings it back, the format
// bar makes bold text, the emoticon popup inserts its code, the unsent text
// follows the selected tab, the length limit cuts and refuses, and the help
// text follows the server's status.

#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "bridgeevtconverterseam.h"
#include "chatlineedit.h"
#include "chatprogram.h"
#include "chattab.h"
#include "chattabwidget.h"
#include "chatwindowadapter.h"
#include "chatwindowsetup.h"
#include "emoticon.h"
#include "loopbackserver.h"
#include "seams/serverviewseams.h"
#include "serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/statuscharcountdisplay.h"
#include "shell/vmxapplication.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

class OneIdentity : public SvIdentities {
public:
    QString identity;
    QString getIdentity(const QString&) override { return identity; }
    void setIdentity(const QString&, const QString&) override {}
};

}  // namespace

class TstChatInputWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void returnSendsBBCodeAndUpBringsItBack();
    void formatBarMakesBoldText();
    void formatBarOpensWithItsLowerEdgeAtThePointer();
    void emoticonPopupInsertsCodeWithSpaces();
    void unsentTextFollowsTheSelectedTab();
    void lengthLimitCutsAndRefuses();
    void multiLineTextKeepsItsLineFeeds();
    void doubleClickOnTheOwnChannelShowsItsChat();
    // Last: it disconnects.
    void helpTextFollowsTheServerStatus();

private:
    // The n-th text message the server got (1-based), its text.
    QString sentText(size_t n) const;
    void focusInput();
    void selectTab(ChatTab* tab);

    QTemporaryDir m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
    ChatWindowAdapter* m_chat = nullptr;
    ChatLineEdit* m_input = nullptr;
    ServerView* m_view = nullptr;
    size_t m_sent = 0;
};

void TstChatInputWindow::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");

    const chatwindowsetup::ChatWindow started = chatwindowsetup::start();
    m_chat = started.chat;
    QVERIFY(m_chat != nullptr);
    m_window = started.window;
    QVERIFY(m_window != nullptr);
    m_input = m_chat->input();
    QVERIFY(m_input != nullptr);
    QCOMPARE(m_window->findChild<ChatLineEdit*>(QStringLiteral("ChatLineEdit")), m_input);
    // The stand-in line is not built beside the real input.
    QVERIFY(m_window->findChild<QLineEdit*>(QStringLiteral("ChatLineEdit")) == nullptr);
    auto* tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(tabs != nullptr);
    ChatTabWidget* chatTabs = m_chat->widget();
    QVERIFY(chatTabs != nullptr);
    for (bool* flag : {&chatTabs->settings()->m_logChannelChats, &chatTabs->settings()->m_logServerChats,
                       &chatTabs->settings()->m_logClientChats})
        *flag = false;
    chatTabs->settings()->m_reloadChannelChats = false;

    auto identity = std::make_shared<OneIdentity>();
    char* made = nullptr;
    QCOMPARE(vmxclient_createIdentity(&made), 0u);
    identity->identity = QString::fromUtf8(made);
    vmxclient_freeMemory(made);
    ServerViewSeams::current().identities = identity;

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    vmx::loopback::ChannelSpec lobby{1, 0, "Lobby"};
    lobby.isDefault = true;
    config.channels = {lobby};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();

    m_window->show();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Input Tester");
    tabs->addServerView(info);
    m_view = tabs->getCurrentServerView();
    QVERIFY(m_view != nullptr);
    QVERIFY(QTest::qWaitFor([this] { return m_view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    const uint64 handler = m_view->getServerConnectionHandlerID();
    QVERIFY(QTest::qWaitFor([chatTabs, handler] { return chatTabs->getChannelTab(handler) != nullptr; }, 20000));
    QVERIFY(chatTabs->getServerTab(handler) != nullptr);
}

void TstChatInputWindow::cleanupTestCase() {
    if (m_view != nullptr && m_view->getConnectStatus() != STATUS_DISCONNECTED) {
        m_view->onDisconnectRequest(false);
        if (!QTest::qWaitFor([this] { return m_view->getConnectStatus() == STATUS_DISCONNECTED; }, 20000))
            qWarning("the server tab did not disconnect");
    }
    delete m_window.data();
    if (m_server) m_server->stop();
}

void TstChatInputWindow::init() {
    QVERIFY(m_input != nullptr);
    selectTab(m_chat->widget()->getServerTab(m_view->getServerConnectionHandlerID()));
    m_input->clear();
}

QString TstChatInputWindow::sentText(size_t n) const {
    const auto command = m_server->awaitCommand("sendtextmessage", 0, n, 20000);
    if (!command) return QStringLiteral("<nothing sent>");
    return QString::fromStdString(command->get("msg").value_or("<no msg>"));
}

void TstChatInputWindow::focusInput() {
    m_window->activateWindow();
    m_input->setFocus(Qt::OtherFocusReason);
    QVERIFY(QTest::qWaitFor([this] { return m_input->hasFocus(); }, 10000));
}

void TstChatInputWindow::selectTab(ChatTab* tab) {
    QVERIFY(tab != nullptr);
    ChatTabWidget* tabs = m_chat->widget();
    QVERIFY(tabs->indexOf(tab) >= 0);
    tabs->setCurrentIndex(tabs->indexOf(tab));
    QCOMPARE(tabs->currentChatTab(), tab);
}

void TstChatInputWindow::returnSendsBBCodeAndUpBringsItBack() {
    focusInput();
    ChatTab* tab = m_chat->widget()->currentChatTab();
    QTest::keyClicks(m_input, QStringLiteral("[b]hi[/b] :)"));
    QCOMPARE(m_input->toPlainText(), QStringLiteral("[b]hi[/b] :)"));
    QTest::keyClick(m_input, Qt::Key_Return);
    QCOMPARE(sentText(++m_sent), QStringLiteral("[b]hi[/b] :)"));
    QCOMPARE(m_input->toPlainText(), QString());
    QVERIFY(QTest::qWaitFor([tab] { return tab->toPlainText().contains(QStringLiteral("hi")); }, 20000));
    // One message, no matter what else the server heard.
    QTest::qWait(200);
    size_t count = 0;
    for (const auto& command : m_server->commands(0)) count += command.name == "sendtextmessage";
    QCOMPARE(count, m_sent);

    QTest::keyClick(m_input, Qt::Key_Up);
    QCOMPARE(m_input->toPlainText(), QStringLiteral("[b]hi[/b] :)"));
    // Down past the newest entry gives back the (empty) text being written.
    QTest::keyClick(m_input, Qt::Key_Down);
    QCOMPARE(m_input->toPlainText(), QString());
}

void TstChatInputWindow::formatBarMakesBoldText() {
    focusInput();
    QTest::keyClicks(m_input, QStringLiteral("quiet loud"));
    m_input->moveCursor(QTextCursor::End);
    m_input->moveCursor(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    auto* format = m_window->findChild<QToolButton*>(QStringLiteral("TextFormatButton"));
    QVERIFY(format != nullptr);
    format->click();
    auto* bold = m_window->findChild<QToolButton*>(QStringLiteral("toolButtonBold"));
    QVERIFY(bold != nullptr);
    QWidget* bar = bold->window();
    QVERIFY(bar != m_window);
    QVERIFY(bar->isVisible());
    bold->click();
    // A click outside the popup closes it and gives the input back its focus.
    bar->hide();
    focusInput();
    QCOMPARE(m_input->toPlainText(), QStringLiteral("quiet loud"));
    QTest::keyClick(m_input, Qt::Key_Return);
    QCOMPARE(sentText(++m_sent), QStringLiteral("quiet [B]loud[/B]"));
}

void TstChatInputWindow::formatBarOpensWithItsLowerEdgeAtThePointer() {
    // The bar is placed from the size it has once shown: placed before, its
    // height was the unshown one and it stood apart from the pointer.
    QCursor::setPos(QPoint(400, 300));
    auto* format = m_window->findChild<QToolButton*>(QStringLiteral("TextFormatButton"));
    QVERIFY(format != nullptr);
    format->click();
    auto* bold = m_window->findChild<QToolButton*>(QStringLiteral("toolButtonBold"));
    QVERIFY(bold != nullptr);
    QWidget* bar = bold->window();
    QVERIFY(bar->isVisible());
    const QPoint pointer = QCursor::pos();
    QCOMPARE(bar->x(), pointer.x());
    QCOMPARE(bar->y() + bar->height(), pointer.y());
    bar->hide();
}

void TstChatInputWindow::emoticonPopupInsertsCodeWithSpaces() {
    QToolButton* button = nullptr;
    for (auto* candidate : m_window->findChildren<QToolButton*>(QStringLiteral("EmoticonButton")))
        if (candidate->window() == m_window) button = candidate;
    QVERIFY(button != nullptr);
    button->click();
    Emoticon* smile = nullptr;
    for (auto* emoticon : m_window->findChildren<Emoticon*>())
        if (emoticon->code() == QLatin1String(":)")) smile = emoticon;
    QVERIFY2(smile != nullptr, "the default pack's \":)\" is among the popup's four");
    QWidget* popup = smile->window();
    QVERIFY(popup != m_window);
    QVERIFY(popup->isVisible());
    // The popup and the chat's one table keep the definitions' key order
    // (the settings reader's, sorted by image name).
    auto* grid = qobject_cast<QGridLayout*>(popup->layout());
    QVERIFY(grid != nullptr);
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        QLayoutItem* item = grid->itemAtPosition(i / 2, i % 2);
        auto* emoticon = item != nullptr ? qobject_cast<Emoticon*>(item->widget()) : nullptr;
        shown << (emoticon != nullptr ? emoticon->code() : QString());
    }
    QCOMPARE(shown, (QStringList{":/", ":D", ":(", ":)"}));
    QStringList table;
    for (const chattextpatterns::EmoticonEntry& entry : ChatTab::emoticons()) table << entry.code;
    QCOMPARE(table, (QStringList{":/", ":D", ":(", ":)", ":P", ";)"}));
    focusInput();
    smile->click();
    QVERIFY(!popup->isVisible());
    QCOMPARE(m_input->toPlainText(), QStringLiteral(" :) "));
    // Inserted at the cursor, after what was typed.
    m_input->clear();
    QTest::keyClicks(m_input, QStringLiteral("ok"));
    button->click();
    smile->click();
    QCOMPARE(m_input->toPlainText(), QStringLiteral("ok :) "));
}

void TstChatInputWindow::unsentTextFollowsTheSelectedTab() {
    ChatTabWidget* tabs = m_chat->widget();
    const uint64 handler = m_view->getServerConnectionHandlerID();
    ChatTab* server = tabs->getServerTab(handler);
    ChatTab* channel = tabs->getChannelTab(handler);
    focusInput();
    QTest::keyClicks(m_input, QStringLiteral("draft  two"));
    QTest::keyClick(m_input, Qt::Key_Left);
    selectTab(channel);
    QCOMPARE(m_input->toPlainText(), QString());
    QTest::keyClicks(m_input, QStringLiteral("other"));
    selectTab(server);
    // The double space survives the way back, and so does the cursor.
    QCOMPARE(m_input->toPlainText(), QStringLiteral("draft  two"));
    QCOMPARE(m_input->textCursor().position(), 9);
    selectTab(channel);
    QCOMPARE(m_input->toPlainText(), QStringLiteral("other"));
    // Sent from the channel tab: the channel gets it.
    QTest::keyClick(m_input, Qt::Key_Return);
    const auto command = m_server->awaitCommand("sendtextmessage", 0, ++m_sent, 20000);
    QVERIFY(command.has_value());
    QCOMPARE(command->get("targetmode"), std::optional<std::string>("2"));
    QCOMPARE(QString::fromStdString(command->get("msg").value_or("")), QStringLiteral("other"));
    selectTab(server);
    m_input->clear();
}

void TstChatInputWindow::lengthLimitCutsAndRefuses() {
    auto* counter = m_window->findChild<StatusCharCountDisplay*>();
    QVERIFY(counter != nullptr);
    focusInput();
    // 1025 bytes at once (a paste): the beginning that fits stays.
    m_input->insertPlainText(QString(1025, QLatin1Char('a')));
    QCOMPARE(m_input->toPlainText(), QString(1024, QLatin1Char('a')));
    QVERIFY(m_input->lengthLimitReached());
    QVERIFY(counter->isVisible());
    QCOMPARE(counter->label()->text(), QStringLiteral("1024 / 1024"));
    // One key more is refused and turns the counter red; Backspace works.
    QTest::keyClick(m_input, Qt::Key_B);
    QCOMPARE(m_input->toPlainText(), QString(1024, QLatin1Char('a')));
    QCOMPARE(counter->label()->styleSheet(), QStringLiteral("color: red;"));
    QTest::keyClick(m_input, Qt::Key_Backspace);
    QCOMPARE(counter->label()->text(), QStringLiteral("1023 / 1024"));
    QCOMPARE(counter->label()->styleSheet(), QString());
    // A space counts two bytes: 1022 letters and a space just fit.
    m_input->clear();
    m_input->insertPlainText(QString(1022, QLatin1Char('c')) + QStringLiteral(" d"));
    QCOMPARE(m_input->toPlainText(), QString(1022, QLatin1Char('c')) + QLatin1Char(' '));
    // What fits is sent whole.
    m_input->clear();
    m_input->insertPlainText(QString(1024, QLatin1Char('e')));
    QTest::keyClick(m_input, Qt::Key_Return);
    QCOMPARE(sentText(++m_sent), QString(1024, QLatin1Char('e')));
    QVERIFY(!counter->isVisible());
}

// Ctrl+Return starts a new line. Sent at once the lines are paragraphs of
// their own; brought back with Up, or carried away to another tab and back,
// they are one paragraph with line breaks in it: every way the server gets
// line feeds, never markup.
void TstChatInputWindow::multiLineTextKeepsItsLineFeeds() {
    ChatTabWidget* tabs = m_chat->widget();
    const uint64 handler = m_view->getServerConnectionHandlerID();
    ChatTab* server = tabs->getServerTab(handler);
    ChatTab* channel = tabs->getChannelTab(handler);
    const QString twoLines = QStringLiteral("first line\nsecond line");
    focusInput();
    QTest::keyClicks(m_input, QStringLiteral("first line"));
    QTest::keyClick(m_input, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(m_input, QStringLiteral("second line"));
    QTest::keyClick(m_input, Qt::Key_Return);
    QCOMPARE(sentText(++m_sent), twoLines);

    QTest::keyClick(m_input, Qt::Key_Up);
    QCOMPARE(m_input->toPlainText(), twoLines);
    QTest::keyClick(m_input, Qt::Key_Return);
    QCOMPARE(sentText(++m_sent), twoLines);

    QTest::keyClicks(m_input, QStringLiteral("one"));
    QTest::keyClick(m_input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(m_input, QStringLiteral("[b]two[/b]"));
    selectTab(channel);
    selectTab(server);
    QCOMPARE(m_input->toPlainText(), QStringLiteral("one\n[b]two[/b]"));
    focusInput();
    QTest::keyClick(m_input, Qt::Key_Return);
    QCOMPARE(sentText(++m_sent), QStringLiteral("one\n[b]two[/b]"));
}

// With the server's chat showing, a double click on the own channel brings
// its chat tab to the front with the input focused, whatever item a menu
// was last opened on.
void TstChatInputWindow::doubleClickOnTheOwnChannelShowsItsChat() {
    ChatTabWidget* tabs = m_chat->widget();
    const uint64 handler = m_view->getServerConnectionHandlerID();
    ChatTab* server = tabs->getServerTab(handler);
    ChatTab* channel = tabs->getChannelTab(handler);
    QCOMPARE(tabs->currentChatTab(), server);
    TreeItem* own = m_view->treeModel()->getChannelItem(m_view->getCurrentChannelID());
    QVERIFY(own != nullptr);
    TreeItem* ownClient = m_view->treeModel()->getClientItem(m_view->getClientID());
    QVERIFY(ownClient != nullptr);
    m_view->setContextItem(ownClient);
    TreeView* tree = m_view->treeView();
    const QModelIndex index = m_view->treeModel()->indexOf(own);
    QVERIFY(index.isValid());
    tree->scrollTo(index);
    QRect row = tree->visualRect(index);
    QVERIFY(!row.isEmpty());
    tree->setFocus(Qt::OtherFocusReason);
    // As a user's double click begins: the first click selects the row
    // (and may make the tree lay its rows out anew).
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 30, row.center().y()));
    QTRY_VERIFY_WITH_TIMEOUT(static_cast<TreeItem*>(tree->currentIndex().internalPointer()) == own, 20000);
    QCoreApplication::processEvents();
    row = tree->visualRect(tree->currentIndex());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 30, row.center().y()));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->currentChatTab(), channel, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_input->hasFocus(), 20000);
    // The own channel stays: nothing was sent to move there.
    QCOMPARE(m_view->getCurrentChannelID(), own->getID());
    m_view->setContextItem(nullptr);
    selectTab(server);
}

void TstChatInputWindow::helpTextFollowsTheServerStatus() {
    focusInput();
    // Leaving the empty input on a connected server shows the help text.
    auto* other = m_window->findChild<QToolButton*>(QStringLiteral("TextFormatButton"));
    QVERIFY(other != nullptr);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setFocus(Qt::OtherFocusReason);
    QVERIFY(QTest::qWaitFor([this] { return !m_input->hasFocus(); }, 10000));
    QVERIFY(m_input->isHelpTextShown());
    QCOMPARE(m_input->toPlainText(), QStringLiteral("Enter Chat Message..."));
    // The help text is never taken for an unsent text.
    QCOMPARE(m_chat->currentInputText(), QString());
    // The server's disconnect reaches the input: the help text goes.
    m_view->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([this] { return m_view->getConnectStatus() == STATUS_DISCONNECTED; }, 20000));
    QVERIFY(QTest::qWaitFor([this] { return !m_input->isHelpTextShown(); }, 10000));
    QCOMPARE(m_input->toPlainText(), QString());
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstChatInputWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_chatinputwindow.moc"
