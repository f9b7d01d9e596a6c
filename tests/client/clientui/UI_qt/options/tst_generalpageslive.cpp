// The Chat and Security pages and the cache clearing end to end, in the
// program's own main window with the chat installed and three server tabs
// logged in through the real library to two loopback servers: Alice and Bob
// on the first (a second identity that sends the lines), Carol on the
// second, whose tab is then disconnected. The Chat page's line limit, font
// and logging reach Alice's open channel tab; the options window built from
// the main window gives the Chat page the running chat and ties the
// Downloads page's folder to the window's signals; the Security page forgets a
// remembered channel password so the next join asks again; the cache
// clearing spares the connected server's folders and not the disconnected
// one's; at quit, with "Clear Cache on exit" applied, nothing is spared.
//
// The slots run in their declared order.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <memory>

#include "chattab.h"
#include "chattabwidget.h"
#include "chatwindowadapter.h"
#include "chatwindowsetup.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/filehelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "options/cacheclearer.h"
#include "options/chatsetupdialog.h"
#include "options/downloadsetupdialog.h"
#include "options/optionsdialogbuilder.h"
#include "options/securitysetupdialog.h"
#include "pagequestions.h"
#include "recordingseams.h"
#include "seams/serverviewseams.h"
#include "serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/vmxapplication.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"

namespace {

using chatwindowsetup::NamedIdentities;
using chatwindowsetup::newIdentity;

constexpr uint64 kLobby = 1;
constexpr uint64 kSecret = 2;
const std::string kChannelPassword = "open-sesame-42";

}  // namespace

class TstGeneralPagesLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void chatPageReachesTheOpenTab();
    void optionsWindowWiresThePages();
    void securityPageForgetsChannelPasswords();
    void cacheClearingSparesTheConnectedServer();
    void clearingAtQuitSparesNothing();

private:
    struct Side {
        ServerView* view = nullptr;
        uint64 handler = 0;
        ConnectInfo info;
    };
    bool connectSide(Side& side, quint16 port, const QString& nickname, const QString& identity);
    ChatTabWidget* chat() const { return m_chat->widget(); }
    bool moveTo(const Side& side, uint64 channel);
    void put(const QString& relative) {
        const QString path = m_config.path() + QLatin1Char('/') + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("cached");
    }
    bool exists(const QString& relative) const {
        return QFileInfo::exists(m_config.path() + QLatin1Char('/') + relative);
    }

    QTemporaryDir m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_first;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_second;
    std::shared_ptr<PromptTable> m_prompts = std::make_shared<PromptTable>();
    std::unique_ptr<PageQuestions> m_questions;
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    ChatWindowAdapter* m_chat = nullptr;
    Side m_alice;
    Side m_bob;
    Side m_carol;
    QString m_firstUid;
    QString m_secondUid;
};

void TstGeneralPagesLive::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");

    // The seams as the program's start installs them, the options among them.
    const chatwindowsetup::ChatWindow started = chatwindowsetup::start(
        [](MainWindowSeams& seams) { seams.options = std::make_shared<OptionsDialogBuilder>(); });
    m_chat = started.chat;
    QVERIFY(m_chat != nullptr);
    m_window = started.window;
    QVERIFY(m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);
    QVERIFY(chat() != nullptr);

    auto identities = std::make_shared<NamedIdentities>();
    identities->byName = {{QStringLiteral("A"), newIdentity()}, {QStringLiteral("B"), newIdentity()},
                          {QStringLiteral("C"), newIdentity()}};
    QVERIFY(!identities->byName.value(QStringLiteral("A")).isEmpty());
    ServerViewSeams::current().identities = identities;
    ServerViewSeams::current().prompts = m_prompts;

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 900000;
    vmx::loopback::ChannelSpec lobby;
    lobby.cid = kLobby;
    lobby.name = "Lobby";
    lobby.isDefault = true;
    vmx::loopback::ChannelSpec secret;
    secret.cid = kSecret;
    secret.name = "Secret";
    secret.password = kChannelPassword;
    config.channels = {lobby, secret};
    m_first = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_first->start();
    config.channels = {lobby};
    m_second = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_second->start();

    m_window->show();
    QVERIFY(connectSide(m_alice, m_first->port(), QStringLiteral("Alice"), QStringLiteral("A")));
    QVERIFY(connectSide(m_bob, m_first->port(), QStringLiteral("Bob"), QStringLiteral("B")));
    QVERIFY(connectSide(m_carol, m_second->port(), QStringLiteral("Carol"), QStringLiteral("C")));
    // Each server has an identifier of its own; the cache and chat folders
    // are named after it.
    m_firstUid = m_alice.view->getServerUniqueIdentifier();
    m_secondUid = m_carol.view->getServerUniqueIdentifier();
    QVERIFY(!m_firstUid.isEmpty() && !m_secondUid.isEmpty());
    QVERIFY(m_firstUid != m_secondUid);
    QCOMPARE(m_bob.view->getServerUniqueIdentifier(), m_firstUid);
    m_carol.view->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([this] { return m_carol.view->getConnectStatus() == STATUS_DISCONNECTED; }, 20000));
    // Alice's channel tab shows the lobby.
    m_tabs->setCurrentIndex(m_tabs->indexOf(m_alice.view));
    QVERIFY(QTest::qWaitFor([this] { return chat()->getChannelTab(m_alice.handler) != nullptr; }, 20000));
}

bool TstGeneralPagesLive::connectSide(Side& side, quint16 port, const QString& nickname, const QString& identity) {
    side.info.address = QStringLiteral("127.0.0.1");
    side.info.port = port;
    side.info.nickname = nickname;
    side.info.identity = identity;
    return chatwindowsetup::connectTab(m_tabs, side.info, side.view, side.handler) && side.handler != 0;
}

bool TstGeneralPagesLive::moveTo(const Side& side, uint64 channel) {
    side.view->onMoveClientRequest(0, channel, false);
    return QTest::qWaitFor([&] { return side.view->getCurrentChannelID() == channel; }, 20000);
}

void TstGeneralPagesLive::cleanupTestCase() {
    for (Side* side : {&m_alice, &m_bob, &m_carol})
        if (!chatwindowsetup::disconnectTab(side->view)) qWarning("a server tab did not disconnect");
    delete m_window.data();
    if (m_first) m_first->stop();
    if (m_second) m_second->stop();
}

void TstGeneralPagesLive::init() {
    m_prompts->clear();
    m_questions = std::make_unique<PageQuestions>();
}

void TstGeneralPagesLive::cleanup() {
    m_questions.reset();
    QCOMPARE(m_prompts->unexpected(), QStringList());
}

void TstGeneralPagesLive::chatPageReachesTheOpenTab() {
    ChatTab* tab = chat()->getChannelTab(m_alice.handler);
    QVERIFY(tab != nullptr);
    const QString logFolder = m_config.path() + QStringLiteral("/chats/") + fileNameToBase64(m_firstUid);
    {
        ChatSetupDialog page(nullptr, chat());
        page.maxLinesSpinBox->setValue(10);
        page.logChannelChatsCheckBox->setChecked(false);
        const QFont chosen(QStringLiteral("Monospace"), 15);
        m_questions->fontAnswers << PageQuestions::FontAnswer{chosen, true};
        page.chatFontButton->click();
        QVERIFY(page.hasChanged());
        page.apply();
        // The open tab takes the font at once.
        QCOMPARE(tab->font().family(), chosen.family());
        QCOMPARE(tab->font().pointSize(), 15);
    }
    // Fifteen lines from the second identity: the tab keeps the last ten,
    // and with logging off none of them reaches a log.
    for (int i = 1; i <= 15; ++i) {
        const QByteArray text = QStringLiteral("unlogged line %1").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
        QCOMPARE(vmxclient_requestSendChannelTextMsg(m_bob.handler, text.constData(), kLobby, nullptr), 0u);
    }
    QVERIFY(QTest::qWaitFor([tab] { return tab->toPlainText().contains(QStringLiteral("unlogged line 15")); }, 20000));
    QVERIFY2(tab->document()->blockCount() <= 10, qPrintable(QString::number(tab->document()->blockCount())));
    QVERIFY(!tab->toPlainText().contains(QStringLiteral("unlogged line 05")));
    QVERIFY(tab->toPlainText().contains(QStringLiteral("unlogged line 06")));
    QFile channelLog(logFolder + QStringLiteral("/channel.txt"));
    QVERIFY(!channelLog.exists() || (channelLog.open(QIODevice::ReadOnly) && !channelLog.readAll().contains("unlogged")));
    channelLog.close();

    // Logging on again: the next line is logged.
    {
        ChatSetupDialog page(nullptr, chat());
        QCOMPARE(page.maxLinesSpinBox->value(), 10);
        page.logChannelChatsCheckBox->setChecked(true);
        page.apply();
    }
    QCOMPARE(vmxclient_requestSendChannelTextMsg(m_bob.handler, "logged line", kLobby, nullptr), 0u);
    QVERIFY(QTest::qWaitFor([tab] { return tab->toPlainText().contains(QStringLiteral("logged line")); }, 20000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile log(logFolder + QStringLiteral("/channel.txt"));
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("logged line");
        },
        20000));
    QVERIFY(tab->document()->blockCount() <= 10);
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Chat"), QStringLiteral("MaxLines")).toString(),
             QStringLiteral("10"));
}

void TstGeneralPagesLive::optionsWindowWiresThePages() {
    QPointer<QDialog> dialog = m_window->optionsDialog();
    QVERIFY(dialog != nullptr);
    // The Chat page shows the running chat's record (the limit applied above).
    auto* chatPage = dialog->findChild<ChatSetupDialog*>();
    QVERIFY(chatPage != nullptr);
    QCOMPARE(chatPage->maxLinesSpinBox->value(), 10);
    QVERIFY(!chatPage->hasChanged());
    QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("securitySetupDialog")) != nullptr);
    // The Downloads page's new folder reaches the window's signal, and a
    // file browser's choice relayed by the window reaches the page.
    auto* downloads = dialog->findChild<DownloadSetupDialog*>();
    QVERIFY(downloads != nullptr);
    QSignalSpy relayed(m_window.data(), &MainWindow::downloadFolderChanged);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    downloads->onDownloadFolderChanged(folder.path());
    downloads->apply();
    QCOMPARE(relayed.count(), 1);
    QCOMPARE(relayed.value(0).value(0).toString(), folder.path());
    emit m_window->downloadFolderChanged_FB(QStringLiteral("/from/a/file/browser"));
    QCOMPARE(downloads->downloadFolderLabel->text(), QStringLiteral("/from/a/file/browser"));
    delete dialog.data();
}

void TstGeneralPagesLive::securityPageForgetsChannelPasswords() {
    m_prompts->answer(QStringLiteral("channelPassword"), 0, QString::fromStdString(kChannelPassword));
    QVERIFY(moveTo(m_alice, kSecret));
    QCOMPARE(m_prompts->askedKeys(), QStringList{QStringLiteral("channelPassword")});
    QVERIFY(QTest::qWaitFor([this] { return ChannelPasswordCache::forServer(m_alice.handler)->contains(kSecret); },
                            20000));
    // Remembered: back and in again without a question.
    QVERIFY(moveTo(m_alice, kLobby));
    QVERIFY(moveTo(m_alice, kSecret));
    QCOMPARE(m_prompts->askedKeys().size(), 1);
    QVERIFY(moveTo(m_alice, kLobby));

    {
        SecuritySetupDialog page;
        m_questions->questionAnswers << QMessageBox::Yes;
        page.clearChannelPasswordsPushButton->click();
        QCOMPARE(m_questions->asked.size(), 1);
        // Forgotten at once, without apply.
    }
    QVERIFY(!ChannelPasswordCache::forServer(m_alice.handler)->contains(kSecret));
    QVERIFY(moveTo(m_alice, kSecret));
    QCOMPARE(m_prompts->askedKeys(), (QStringList{QStringLiteral("channelPassword"), QStringLiteral("channelPassword")}));
    QVERIFY(moveTo(m_alice, kLobby));
}

void TstGeneralPagesLive::cacheClearingSparesTheConnectedServer() {
    const QString first = fileNameToBase64(m_firstUid);
    const QString second = fileNameToBase64(m_secondUid);
    put(QStringLiteral("cache/") + first + QStringLiteral("/icons/a.png"));
    put(QStringLiteral("chats/") + first + QStringLiteral("/old/server.html"));
    put(QStringLiteral("cache/") + second + QStringLiteral("/icons/b.png"));
    put(QStringLiteral("chats/") + second + QStringLiteral("/channel.txt"));
    put(QStringLiteral("cache/loose.bin"));
    {
        CacheClearer dialog;
        dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(m_questions->asked.size(), 1);
    QVERIFY(m_questions->asked.value(0).startsWith(QStringLiteral("information|Information|Deleted ")));
    // The first server is connected (two tabs), the second's tab is not.
    QVERIFY(exists(QStringLiteral("cache/") + first + QStringLiteral("/icons/a.png")));
    QVERIFY(exists(QStringLiteral("chats/") + first + QStringLiteral("/old/server.html")));
    QVERIFY(exists(QStringLiteral("chats/") + first + QStringLiteral("/channel.txt")));
    QVERIFY(!exists(QStringLiteral("cache/") + second));
    QVERIFY(!exists(QStringLiteral("chats/") + second));
    QVERIFY(!exists(QStringLiteral("cache/loose.bin")));
    // The tabs keep working: a line still arrives and is logged.
    QCOMPARE(vmxclient_requestSendChannelTextMsg(m_bob.handler, "after clearing", kLobby, nullptr), 0u);
    ChatTab* tab = chat()->getChannelTab(m_alice.handler);
    QVERIFY(QTest::qWaitFor([tab] { return tab->toPlainText().contains(QStringLiteral("after clearing")); }, 20000));
}

void TstGeneralPagesLive::clearingAtQuitSparesNothing() {
    const QString first = fileNameToBase64(m_firstUid);
    {
        SecuritySetupDialog page;
        page.clearCacheOnCloseCheckBox->click();
        page.apply();
    }
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Application"), QStringLiteral("ClearCacheOnClose")).toString(),
             QStringLiteral("true"));
    put(QStringLiteral("cache/") + first + QStringLiteral("/icons/c.png"));
    put(QStringLiteral("logs/old_run.log"));
    // The library's log of this run is open and being written.
    const QStringList libraryLogs =
        QDir(m_config.path() + QStringLiteral("/logs")).entryList({QStringLiteral("vmxclient_*.log")}, QDir::Files);
    QCOMPARE(libraryLogs.size(), 1);
    // What the program runs first when it is about to quit, with the
    // window and its connected tabs still there.
    clearCacheOnClose();
    // That log stays (it is still being written); the old one went.
    QVERIFY(exists(QStringLiteral("logs/") + libraryLogs.value(0)));
    // The connected server's folders are emptied like any other; the chat
    // log its open tab still writes stays.
    QVERIFY(!exists(QStringLiteral("cache/") + first));
    QVERIFY(!exists(QStringLiteral("chats/") + first + QStringLiteral("/old")));
    QVERIFY(exists(QStringLiteral("chats/") + first + QStringLiteral("/channel.txt")));
    QVERIFY(!exists(QStringLiteral("logs/old_run.log")));
    QVERIFY(m_questions->asked.isEmpty());
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstGeneralPagesLive test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_generalpageslive.moc"
