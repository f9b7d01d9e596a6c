// Every window and question a server tab opens, in the program as main()
// composes it with its real prompts, crossed with the three ways the world
// goes away under it: the connection is lost (the server kicks the client),
// the tab is closed from the program (an application-modal question keeps
// the user from the tab's own button, so the program closes it), and the
// program quits (SIGTERM, as a desktop session ends it). For each: the
// program lives on, the window closes or stays usable, an open question's
// nested loop returns, and whatever the window refuses afterwards it
// refuses quietly: no ERROR or CRITICAL line.
//
// The lost and closed columns run row after row in one process, each row
// against a loopback server and a tab of its own. A quit ends the process,
// so each quit row is a ctest entry of its own (VMX_LIFETIMES_QUIT names
// the row). Apart from the table: a connection asked for in a tab that
// is being closed.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <functional>
#include <limits>
#include <memory>

#include <vmxclient/vmxclient.h>

#include "admin/bandialog.h"
#include "admin/banlist.h"
#include "admin/clientdatabaselistviewer.h"
#include "admin/complainview.h"
#include "admin/tokenview.h"
#include "channelfilestore.h"
#include "chat/offlinemessages/offlinemessagesdialogmanager.h"
#include "chat/offlinemessages/offlinemessagesnew.h"
#include "composedprogram.h"
#include "programsession.h"
#include "files/filebrowser.h"
#include "files/filebrowserproxymodel.h"
#include "foundation/configlocation.h"
#include "loopbackserver.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/quitsequence.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "whisper/whisperdialog.h"
#include "widgets/profilemanager.h"

namespace {

constexpr uint64 kLobby = 1;
constexpr uint64 kSpare = 2;
// A temporary channel with a short delete delay and its sub-channel with a
// longer one: saving the sub-channel asks whether to shorten its delay.
constexpr uint64 kTemporary = 3;
constexpr uint64 kTemporaryChild = 4;
constexpr anyID kFriend = 40;
constexpr int kWaitMs = 60000;

const char* const kRights[] = {
    "b_client_ban_create", "b_client_ban_delete", "b_client_ban_delete_own", "b_client_ban_list",
    "i_client_ban_max_bantime", "b_client_database_list", "b_client_database_delete", "b_client_database_search",
    "b_client_complain_list", "b_client_complain_delete", "b_client_complain_delete_own",
    "b_virtualserver_token_add", "b_virtualserver_token_delete", "b_virtualserver_token_list",
    "b_virtualserver_servergroup_list", "b_virtualserver_channelgroup_list", "i_group_member_add_power",
    "i_group_member_remove_power", "i_group_modify_power", "b_virtualserver_info_view",
    "b_virtualserver_connectioninfo_view", "b_client_remoteaddress_view", "b_client_info_view",
    "b_channel_create_permanent", "b_channel_create_semi_permanent", "b_channel_create_temporary",
    "b_channel_create_with_topic", "b_channel_create_modify_with_force_password",
    "b_channel_create_with_description", "b_channel_create_with_password",
    "b_channel_modify_name", "b_channel_modify_topic", "b_channel_modify_description", "b_channel_modify_password",
    "b_channel_delete_permanent", "b_channel_delete_semi_permanent", "b_channel_delete_temporary",
    "b_channel_delete_flag_force", "i_channel_delete_power", "i_channel_modify_power",
    "i_ft_file_browse_power", "i_ft_file_delete_power", "i_ft_file_rename_power", "i_ft_file_upload_power",
    "i_ft_file_download_power", "i_ft_directory_create_power", "b_icon_manage",
    "b_virtualserver_modify_name", "b_virtualserver_modify_welcomemessage", "b_virtualserver_modify_password",
    "b_virtualserver_modify_maxclients", "b_virtualserver_modify_hostmessage",
    "b_virtualserver_channel_permission_list", "b_virtualserver_client_permission_list",
    "b_virtualserver_servergroup_permission_list", "b_virtualserver_channelgroup_permission_list",
    "b_virtualserver_permission_list", "b_client_permissionoverview_view", "i_permission_modify_power",
    "i_client_permission_modify_power", "b_client_offline_textmessage_send", "b_client_avatar_delete_other",
    "i_client_talk_power", "b_channel_join_permanent",
};

// ERROR and CRITICAL lines from every thread that logs.
class Lines {
public:
    void add(const QString& line, int level) {
        if (level > LogLevel_ERROR) return;
        QMutexLocker locker(&m_lock);
        m_lines.append(line);
    }
    QStringList take() {
        QMutexLocker locker(&m_lock);
        QStringList out;
        out.swap(m_lines);
        return out;
    }

private:
    QMutex m_lock;
    QStringList m_lines;
};

Lines* g_lines = nullptr;

enum class Event { Lost, Closed, Quit };

const char* eventName(Event event) {
    switch (event) {
    case Event::Lost: return "lost";
    case Event::Closed: return "closed";
    case Event::Quit: return "quit";
    }
    return "";
}

// What one row needs from the tab it runs in.
struct Tab {
    ServerView* view = nullptr;
    uint64 handler() const { return view->getServerConnectionHandlerID(); }
    TreeItem* channel(uint64 id) const { return view->treeModel()->getChannelItem(id); }
    TreeItem* client(anyID id) const { return view->treeModel()->getClientItem(id); }
    // Makes `item` the tree's current item: the context slots act on it.
    void select(TreeItem* item) const {
        view->treeView()->setCurrentIndex(view->treeModel()->indexOf(item));
    }
};

// One window (and maybe one of its questions): `open` opens it and may
// itself be the question (a dialog run in a nested loop); `window` is the
// class of the top-level window it shows ("" when the row is a question
// alone); `ask`, run on the open window, opens its question.
struct Row {
    Row() = default;
    Row(QString w, std::function<void(const Tab&)> o, std::function<void(const Tab&, QWidget*)> a = {})
        : window(std::move(w)), open(std::move(o)), ask(std::move(a)) {}
    QString window;
    std::function<void(const Tab&)> open;
    std::function<void(const Tab&, QWidget*)> ask;
    // A modal widget on the way to the question, answered here (true)
    // instead of getting the event.
    std::function<bool(QWidget*)> before;
    // Used once more when it stayed open after the event.
    std::function<void(QWidget*)> use;
    // `ask` sends a request without a question: the event comes while the
    // answer is on its way.
    bool noQuestion = false;
};

QWidget* newWindowOf(const QString& className, const QSet<QWidget*>& before) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !before.contains(window) &&
            QLatin1String(window->metaObject()->className()) == className)
            return window;
    return nullptr;
}

bool nothingModal() {
    return QApplication::activeModalWidget() == nullptr && QApplication::activePopupWidget() == nullptr;
}

QString visibleWindows() {
    QStringList out;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            out << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(window->metaObject()->className()),
                                                   window->windowTitle());
    return out.join(QStringLiteral(", "));
}

// The first row of the window's list, once the server's answer filled it,
// made current and selected.
bool selectFirstRow(QWidget* window) {
    QAbstractItemView* list = nullptr;
    const bool filled = QTest::qWaitFor(
        [&] {
            if (window == nullptr) return false;
            for (QAbstractItemView* candidate : window->findChildren<QAbstractItemView*>())
                if (candidate->model() != nullptr && candidate->model()->rowCount() > 0 && candidate->isVisible()) {
                    list = candidate;
                    return true;
                }
            return false;
        },
        kWaitMs);
    if (!filled) return false;
    list->setCurrentIndex(list->model()->index(0, 0));
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

// The context menu of the window's first row, asked for through `slot`
// (which takes the position in the list's viewport).
void contextMenuAtFirstRow(QWidget* window, const char* slot) {
    QVERIFY(selectFirstRow(window));
    for (QAbstractItemView* list : window->findChildren<QAbstractItemView*>())
        if (list->isVisible() && list->model() != nullptr && list->model()->rowCount() > 0) {
            const QPoint at = list->visualRect(list->currentIndex()).center();
            QVERIFY(QMetaObject::invokeMethod(window, slot, Qt::DirectConnection, Q_ARG(QPoint, at)));
            return;
        }
}

QMap<QString, Row> rows() {
    QMap<QString, Row> out;
    out["AllClients"] = {"ClientDatabaseListViewer",
                         [](const Tab& tab) { ClientDatabaseListViewer::showClientDatabaseList(tab.view); }, {}};
    out["AllClientsDelete"] = out["AllClients"];
    out["AllClientsDelete"].ask = [](const Tab&, QWidget* window) {
        QVERIFY(selectFirstRow(window));
        QMetaObject::invokeMethod(window, "onDeleteClient", Qt::DirectConnection);
    };
    out["BanList"] = {"BanList", [](const Tab& tab) { BanList::showBanList(tab.view); }, {}};
    out["BanListRemove"] = out["BanList"];
    out["BanListRemove"].ask = [](const Tab&, QWidget* window) {
        QVERIFY(selectFirstRow(window));
        QMetaObject::invokeMethod(window, "onRemoveBans", Qt::DirectConnection);
    };
    out["BanDialog"] = {"BanAddDialog",
                        [](const Tab& tab) {
                            QPointer<BanList> list = BanList::showBanList(tab.view);
                            QVERIFY(list);
                            QMetaObject::invokeMethod(list, "onAddBan", Qt::DirectConnection);
                        },
                        {}};
    out["BanDialogSavePreset"] = out["BanDialog"];
    out["BanDialogSavePreset"].ask = [](const Tab&, QWidget* window) {
        QMetaObject::invokeMethod(window, "onSavePreset", Qt::DirectConnection);
    };
    out["BanDialogOverwrite"] = out["BanDialog"];
    out["BanDialogOverwrite"].before = [](QWidget* modal) {
        auto* name = dynamic_cast<SavePresetDialog*>(modal);
        if (name == nullptr) return false;
        name->nameEdit()->setText(QStringLiteral("Mine"));
        name->accept();
        return true;
    };
    out["BanDialogOverwrite"].ask = [](const Tab&, QWidget* window) {
        // Saved once; the second save of the same name asks to overwrite.
        QPointer<QWidget> guard(window);
        QMetaObject::invokeMethod(window, "onSavePreset", Qt::DirectConnection, Q_ARG(QString, "Mine"));
        if (guard) QMetaObject::invokeMethod(window, "onSavePreset", Qt::DirectConnection, Q_ARG(QString, "Mine"));
    };
    out["AllClientsMenu"] = out["AllClients"];
    out["AllClientsMenu"].ask = [](const Tab&, QWidget* window) {
        contextMenuAtFirstRow(window, "onCustomContextMenuRequested");
    };
    out["BanListMenu"] = out["BanList"];
    out["BanListMenu"].ask = [](const Tab&, QWidget* window) { contextMenuAtFirstRow(window, "onTableContextMenu"); };
    out["BanListHeaderMenu"] = out["BanList"];
    out["BanListHeaderMenu"].ask = [](const Tab&, QWidget* window) {
        QVERIFY(selectFirstRow(window));
        QMetaObject::invokeMethod(window, "onTableHeaderContextMenuRequested", Qt::DirectConnection,
                                  Q_ARG(QPoint, QPoint(10, 5)));
    };
    out["ComplaintsMenu"] = {"ComplainView", [](const Tab& tab) { ComplainView::showComplainView(tab.view); }, {}};
    out["ComplaintsMenu"].ask = [](const Tab&, QWidget* window) {
        contextMenuAtFirstRow(window, "onCustomContextMenuRequested");
    };
    out["InboxMenu"] = {"OfflineMessagesDialog",
                        [](const Tab& tab) { OfflineMessagesDialogManager::instance()->showOfflineMessages(tab.view); },
                        [](const Tab&, QWidget* window) {
                            contextMenuAtFirstRow(window, "onCustomContextMessagesMenuRequested");
                        }};
    out["TreeMenu"] = {"", [](const Tab& tab) {
                           tab.select(tab.client(kFriend));
                           TreeView* tree = tab.view->treeView();
                           tab.view->onTreeContextMenuRequest(tree->visualRect(tree->currentIndex()).center());
                       }};
    // The tab bar's menu of the tab, as a right click on it opens it.
    out["TabMenu"] = {"", [](const Tab& tab) {
                          QWidget* up = tab.view;
                          while (up && !qobject_cast<servertabs::ServerViewManager*>(up)) up = up->parentWidget();
                          auto* tabs = qobject_cast<servertabs::ServerViewManager*>(up);
                          QVERIFY2(tabs != nullptr, "no tab widget above the view");
                          tabs->onTabRightMousePressed(tabs->indexOf(tab.view), tabs->mapToGlobal(QPoint(10, 10)));
                      }};
    out["PrivilegeKeys"] = {"TokenView", [](const Tab& tab) { TokenView::showTokenView(tab.view, tab.view->window()); },
                            {}};
    out["PrivilegeKeysDelete"] = out["PrivilegeKeys"];
    out["PrivilegeKeysDelete"].ask = [](const Tab&, QWidget* window) {
        QVERIFY(selectFirstRow(window));
        QMetaObject::invokeMethod(window, "onDelToken", Qt::DirectConnection);
    };
    out["PrivilegeKeysDelete"].noQuestion = true;
    out["Complaints"] = {"ComplainView", [](const Tab& tab) { ComplainView::showComplainView(tab.view); }, {}};
    out["ComplaintsDelete"] = out["Complaints"];
    out["ComplaintsDelete"].ask = [](const Tab&, QWidget* window) {
        QVERIFY(selectFirstRow(window));
        QMetaObject::invokeMethod(window, "onDeleteComplain", Qt::DirectConnection);
    };
    out["ChannelCreate"] = {"CreateChannelDialog", [](const Tab& tab) { tab.view->onCreateChannelRequest(); }, {}};
    out["ChannelEdit"] = {"CreateChannelDialog",
                          [](const Tab& tab) { tab.view->onEditChannelRequest(tab.channel(kSpare)); }, {}};
    out["ChannelCreateNotice"] = out["ChannelCreate"];
    out["ChannelCreateNotice"].ask = [](const Tab&, QWidget* window) {
        // A password is forced on new channels: OK without one tells so.
        auto* name = window->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"));
        QVERIFY2(name != nullptr, "no name field");
        name->setText(QStringLiteral("New Room"));
        QMetaObject::invokeMethod(window, "accept", Qt::DirectConnection);
    };
    out["ChannelDelete"] = {"", [](const Tab& tab) { tab.view->onDeleteChannelRequest(tab.channel(kSpare)); }, {}};
    out["FileBrowser"] = {"FileBrowser", [](const Tab& tab) { tab.view->onFileBrowserRequest(tab.channel(kLobby)); },
                          {}};
    out["FileBrowserDelete"] = out["FileBrowser"];
    out["FileBrowserDelete"].ask = [](const Tab&, QWidget* window) {
        QVERIFY(selectFirstRow(window));
        QMetaObject::invokeMethod(window, "onDelete", Qt::DirectConnection);
    };
    out["FileBrowserCreateFolder"] = out["FileBrowser"];
    out["FileBrowserCreateFolder"].ask = [](const Tab&, QWidget* window) {
        QVERIFY(selectFirstRow(window));
        QMetaObject::invokeMethod(window, "onCreateDirectory", Qt::DirectConnection);
    };
    out["FileBrowserRename"] = out["FileBrowser"];
    out["FileBrowserRename"].ask = [](const Tab&, QWidget* window) {
        // The name's in-place editor, as Rename opens it.
        QVERIFY(selectFirstRow(window));
        QAbstractItemView* list = nullptr;
        for (QAbstractItemView* candidate : window->findChildren<QAbstractItemView*>())
            if (candidate->isVisible() && candidate->model() != nullptr && candidate->model()->rowCount() > 0)
                list = candidate;
        QVERIFY(list != nullptr);
        list->edit(list->currentIndex());
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
    };
    out["FileBrowserRename"].noQuestion = true;
    out["FileBrowserRename"].use = [](QWidget*) {
        // The new name typed after the event, and taken.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor == nullptr) return;
        editor->setText(QStringLiteral("renamed.txt"));
        QTest::keyClick(editor, Qt::Key_Return);
    };
    // A file dragged from the lobby's browser onto the spare channel's,
    // which holds a file of that name: the move asks what to do.
    out["FileBrowserMove"] = {"FileBrowser",
                              [](const Tab& tab) { tab.view->onFileBrowserRequest(tab.channel(kSpare)); }, {}};
    out["FileBrowserMove"].ask = [](const Tab& tab, QWidget* window) {
        auto* target = qobject_cast<FileBrowser*>(window);
        QVERIFY(target != nullptr);
        QVERIFY(selectFirstRow(target));
        tab.view->onFileBrowserRequest(tab.channel(kLobby));
        FileBrowser* source = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<FileBrowser*>(w); b != nullptr && b != target && b->isVisible())
                        source = b;
                return source != nullptr;
            }(),
            kWaitMs);
        QVERIFY(selectFirstRow(source));
        const QModelIndex file = source->proxyModel()->index(0, 0);
        std::unique_ptr<QMimeData> links(source->proxyModel()->mimeData({file}));
        QVERIFY(links != nullptr);
        target->dropFileLinks(links.get(), QStringLiteral("/"));
    };
    out["ChannelEditDeleteDelay"] = {
        "CreateChannelDialog", [](const Tab& tab) { tab.view->onEditChannelRequest(tab.channel(kTemporaryChild)); },
        [](const Tab&, QWidget* window) { QMetaObject::invokeMethod(window, "accept", Qt::DirectConnection); }};
    out["Permissions"] = {"PermissionsWidget",
                          [](const Tab& tab) {
                              tab.select(tab.channel(kLobby));
                              tab.view->onChannelPermissions();
                          },
                          {}};
    out["Permissions"].use = [](QWidget* window) {
        QMetaObject::invokeMethod(window, "on_reloadButton_clicked", Qt::DirectConnection);
    };
    out["IconViewer"] = {"IconViewer", [](const Tab& tab) { tab.view->onViewIcons(); }, {}};
    out["Inbox"] = {"OfflineMessagesDialog",
                    [](const Tab& tab) { OfflineMessagesDialogManager::instance()->showOfflineMessages(tab.view); }};
    out["InboxDelete"] = out["Inbox"];
    out["InboxDelete"].ask = [](const Tab&, QWidget* window) {
        // The message is unread: its delete asks first.
        QVERIFY(selectFirstRow(window));
        QMetaObject::invokeMethod(window, "onClickedDelete", Qt::DirectConnection);
    };
    out["Composer"] = {"OfflineMessagesNew",
                       [](const Tab& tab) {
                           OfflineMessagesNew::openCompose(tab.handler(), QStringLiteral("Friend"), QString());
                       },
                       {}};
    out["ComposerClose"] = out["Composer"];
    out["ComposerClose"].ask = [](const Tab&, QWidget* window) { window->close(); };
    out["Whisper"] = {"WhisperDialog", [](const Tab&) { WhisperDialog::showWhisperDialog(); }, {}};
    out["Sound3D"] = {"Sound3DWidget",
                      [](const Tab& tab) {
                          tab.select(tab.channel(kLobby));
                          tab.view->onSetup3DSound();
                      },
                      {}};
    out["Volume"] = {"UserVolumeWidget", [](const Tab& tab) { tab.view->onSetClientVolumeRequest(kFriend); }, {}};
    out["ConnectionInfo"] = {"ConnectionInfoDialog",
                             [](const Tab& tab) { tab.view->onClientConnectionInfoRequest(tab.client(kFriend)); }, {}};
    out["ServerConnectionInfo"] = {"ServerConnectionInfoDialog",
                                   [](const Tab& tab) { tab.view->onServerConnectionInfoRequest(); }, {}};
    out["VirtualServer"] = {"VirtualServerEditDialog", [](const Tab& tab) { tab.view->onEditVirtualServer(); }, {}};
    out["VirtualServerReject"] = out["VirtualServer"];
    out["VirtualServerReject"].ask = [](const Tab&, QWidget* window) {
        // A changed name: the editor asks whether to apply before it closes.
        auto* name = window->findChild<QLineEdit*>(QStringLiteral("vserverNameLineEdit"));
        QVERIFY2(name != nullptr, "no name field");
        name->setFocus();
        name->end(false);
        QTest::keyClicks(name, QStringLiteral(" changed"));
        QMetaObject::invokeMethod(window, "reject", Qt::DirectConnection);
    };
    out["VirtualServerPassword"] = out["VirtualServer"];
    out["VirtualServerPassword"].ask = [](const Tab&, QWidget* window) {
        // A new password: OK asks for it a second time before it applies.
        auto* password = window->findChild<QLineEdit*>(QStringLiteral("vsPasswordLineEdit"));
        QVERIFY2(password != nullptr, "no password field");
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("secret"));
        QMetaObject::invokeMethod(window, "onAccept", Qt::DirectConnection);
    };
    out["ServerGroups"] = {"ServerGroupClientChange",
                           [](const Tab& tab) {
                               tab.select(tab.client(kFriend));
                               tab.view->onOpenServerGroupDialog();
                           },
                           {}};
    // What a user does next in a window left open: reload, send.
    const auto slotUse = [](const char* slot) {
        return [slot](QWidget* window) { QMetaObject::invokeMethod(window, slot, Qt::DirectConnection); };
    };
    for (const char* name : {"AllClients", "AllClientsDelete", "AllClientsMenu"})
        out[name].use = slotUse("onRequestList");
    for (const char* name : {"BanList", "BanListRemove", "BanListMenu", "BanListHeaderMenu"})
        out[name].use = slotUse("onReload");
    for (const char* name : {"Complaints", "ComplaintsDelete", "ComplaintsMenu"})
        out[name].use = slotUse("onReloadComplainView");
    for (const char* name : {"PrivilegeKeys", "PrivilegeKeysDelete"}) out[name].use = slotUse("onReloadList");
    for (const char* name : {"Inbox", "InboxDelete", "InboxMenu"}) out[name].use = slotUse("onClickedReload");
    for (const char* name : {"FileBrowser", "FileBrowserDelete", "FileBrowserCreateFolder", "FileBrowserMove"})
        out[name].use = slotUse("onRefresh");
    for (const char* name : {"Composer", "ComposerClose"}) out[name].use = slotUse("onClickedSend");
    return out;
}

// Fires the row's event as soon as a modal widget is up (a question, or a
// window run in a nested loop); once the event has been dealt with (the
// tab disconnected or gone), a question still open is answered as a user
// would close it, so that its loop ends. At a quit nothing is answered:
// the quit must end what is open by itself.
class EventAtQuestion : public QObject {
public:
    EventAtQuestion(std::function<void()> fire, std::function<bool()> done, bool answerAfter,
                    std::function<bool(QWidget*)> before)
        : m_fire(std::move(fire)), m_done(std::move(done)), m_answerAfter(answerAfter), m_before(std::move(before)) {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &EventAtQuestion::poll);
        m_timer.start();
    }
    bool fired() const { return m_fired; }
    QString question;

private:
    void poll() {
        QWidget* modal = QApplication::activePopupWidget();
        if (modal == nullptr) modal = QApplication::activeModalWidget();
        if (!m_fired) {
            if (modal == nullptr || !modal->isVisible()) return;
            if (m_before && m_before(modal)) return;
            question = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()),
                                                       modal->windowTitle());
            m_fired = true;
            m_fire();
            return;
        }
        if (!m_answerAfter || !m_done() || modal == nullptr) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else if (modal == QApplication::activePopupWidget()) modal->close();
    }

    std::function<void()> m_fire;
    std::function<bool()> m_done;
    bool m_answerAfter;
    std::function<bool(QWidget*)> m_before;
    bool m_fired = false;
    QTimer m_timer;
};

}  // namespace

class TstProgramLifetimes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lostAndClosed_data();
    void lostAndClosed();
    void connectInAClosingTab();
    void quit_data();
    void quit();
    void cleanup();

private:
    servertabs::ServerViewManager* tabs() const {
        return qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    }
    bool connectTab();
    void fire(Event event);
    bool eventDone(Event event) const;
    void runRow(const QString& name, Event event);

    std::shared_ptr<vmx::loopback::ChannelFileStore> m_store;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
    QPointer<ServerView> m_view;
};

void TstProgramLifetimes::initTestCase() {
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    m_window = composedprogram::current()->window();
    QVERIFY(m_window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

bool TstProgramLifetimes::connectTab() {
    m_store = std::make_shared<vmx::loopback::ChannelFileStore>();
    m_store->put(kLobby, "/notes.txt", std::string(64, 'n'), 1700000000);
    m_store->put(kSpare, "/notes.txt", std::string(32, 's'), 1700000000);
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    config.channelDefaults = true;
    // The admin's rights, as the windows read them from the own values.
    for (const char* name : kRights) {
        config.permissionNames.push_back(name);
        config.neededPermissions.emplace_back(name, name[0] == 'i' ? 100 : 1);
    }
    vmx::loopback::ChannelSpec lobby{kLobby, 0, "Lobby"};
    lobby.isDefault = true;
    vmx::loopback::ChannelSpec spare{kSpare, 0, "Spare"};
    vmx::loopback::ChannelSpec temporary{kTemporary, 0, "Temporary"};
    temporary.permanent = false;
    temporary.properties = {{"channel_delete_delay", "5"}};
    vmx::loopback::ChannelSpec temporaryChild{kTemporaryChild, kTemporary, "Temporary Child"};
    temporaryChild.permanent = false;
    temporaryChild.properties = {{"channel_delete_delay", "60"}};
    config.channels = {lobby, spare, temporary, temporaryChild};
    config.otherClients = {{kFriend, kLobby, "Friend"}};
    config.fileStore = m_store;
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
    vmx::loopback::DatabaseClient entry;
    entry.uid = "formerVisitorUniqueId=";
    entry.nickname = "Former Visitor";
    entry.lastConnected = 1700000000;
    entry.created = 1690000000;
    entry.totalConnections = 3;
    m_server->addDatabaseEntry(entry);
    // The inbox message's sender, whose name the inbox looks up.
    vmx::loopback::DatabaseClient sender;
    sender.uid = "friendUniqueId=";
    sender.nickname = "Pen Friend";
    sender.lastConnected = 1700000000;
    sender.created = 1690000000;
    m_server->addDatabaseEntry(sender);
    vmx::loopback::Complaint complaint;
    complaint.targetDbid = 1;
    complaint.targetName = "Friend";
    complaint.authorDbid = 2;
    complaint.authorName = "Someone";
    complaint.message = "too loud";
    complaint.timestamp = 1700000000;
    m_server->addComplaint(complaint);

    const ConnectInfo info = programsession::loopbackConnectInfo(m_server->port(), QStringLiteral("Lifetime Tester"));
    m_window->connectWithConnectInfo(info, true);
    m_view = tabs()->getCurrentServerView();
    if (m_view.isNull()) return false;
    // The program closes a tab only while another one is left.
    if (tabs()->count() < 2) {
        tabs()->addServerView(ConnectInfo());
        tabs()->setCurrentWidget(m_view);
    }
    if (!QTest::qWaitFor([&] { return m_view && m_view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; },
                         kWaitMs)) {
        qWarning("not connected");
        return false;
    }
    if (!QTest::qWaitFor([&] { return m_view && m_view->treeModel()->getClientItem(kFriend) != nullptr; },
                         kWaitMs)) {
        qWarning("no friend");
        return false;
    }
    m_server->scriptOfflineMessage(m_server->uniqueIdOf(0), "friendUniqueId=", "Hello", "see you", 1700000000);
    // What the lists show: a ban and a privilege key of the server's own
    // groups, added as the admin.
    const uint64 handler = m_view->getServerConnectionHandlerID();
    vmxclient_banAdd(handler, "10\\.0\\.0\\.7", "", "", 3600, "flooding", nullptr);
    const uint64 group = 6;
    vmxclient_requestPrivilegeKeyAdd(handler, 0, group, 0, "for a friend", nullptr);
    if (!QTest::qWaitFor([&] { return !m_server->bans().empty(); }, kWaitMs)) {
        qWarning("no ban");
        return false;
    }
    if (!QTest::qWaitFor([&] { return !m_server->privilegeKeys().empty(); }, kWaitMs)) {
        qWarning("no key in group %llu", static_cast<unsigned long long>(group));
        return false;
    }
    return true;
}

void TstProgramLifetimes::fire(Event event) {
    switch (event) {
    case Event::Lost:
        m_server->removeClient(0, 5, "lifetimes");
        break;
    case Event::Closed:
        // As the tab's close button does.
        if (m_view) tabs()->onCloseServerView(m_view->getServerConnectionHandlerID());
        break;
    case Event::Quit:
        ::raise(SIGTERM);
        break;
    }
}

bool TstProgramLifetimes::eventDone(Event event) const {
    switch (event) {
    case Event::Lost: return m_view.isNull() || m_view->getConnectStatus() == STATUS_DISCONNECTED;
    case Event::Closed: return m_view.isNull();
    case Event::Quit: return m_window.isNull() || m_window->hasClosed();
    }
    return false;
}

void TstProgramLifetimes::runRow(const QString& name, Event event) {
    const QMap<QString, Row> table = rows();
    QVERIFY(table.contains(name));
    const Row row = table.value(name);
    QVERIFY(connectTab());
    (void)g_lines->take();
    Tab tab{m_view};

    QSet<QWidget*> before;
    for (QWidget* window : QApplication::topLevelWidgets()) before.insert(window);

    // Whatever the row opens modally first gets the event.
    EventAtQuestion watcher([this, event] { fire(event); }, [this, event] { return eventDone(event); },
                            event != Event::Quit, row.before);
    row.open(tab);
    QPointer<QWidget> window;
    if (!row.window.isEmpty() && !watcher.fired()) {
        QTRY_VERIFY2_WITH_TIMEOUT((window = newWindowOf(row.window, before)) != nullptr,
                                  qPrintable(visibleWindows()), kWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (row.ask) row.ask(tab, window);
        if (QTest::currentTestFailed()) return;
    }
    // A row with a question shows that it came up (the event went to it).
    // (Some come up once the server answered.)
    if ((row.ask && !row.noQuestion) || row.window.isEmpty())
        QTRY_VERIFY2_WITH_TIMEOUT(watcher.fired(),
                                  qPrintable(QStringLiteral("no question came up; open: ") + visibleWindows()), 20000);
    if (watcher.fired()) qInfo("the event came while %s was open", qPrintable(watcher.question));
    if (!watcher.fired()) fire(event);
    QTRY_VERIFY2_WITH_TIMEOUT(eventDone(event), qPrintable(watcher.question), kWaitMs);
    if (event == Event::Quit) {
        QTRY_VERIFY2_WITH_TIMEOUT(nothingModal(), qPrintable(visibleWindows()), kWaitMs);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Still open: it stays usable (painted anew from what it holds).
    if (!row.window.isEmpty())
        qInfo("%s %s", qPrintable(row.window), window && window->isVisible() ? "stays open" : "closed");
    if (window && window->isVisible()) {
        (void)window->grab();
        if (row.use) row.use(window);
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY2_WITH_TIMEOUT(nothingModal(), qPrintable(visibleWindows()), kWaitMs);
    const QStringList lines = g_lines->take();
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
    if (event != Event::Quit) QVERIFY(m_window && !m_window->hasClosed());
}

void TstProgramLifetimes::lostAndClosed_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("event");
    for (const QString& name : rows().keys())
        for (Event event : {Event::Lost, Event::Closed})
            QTest::newRow(qPrintable(name + QLatin1Char('-') + QLatin1String(eventName(event))))
                << name << int(event);
}

void TstProgramLifetimes::lostAndClosed() {
    if (qEnvironmentVariableIsSet("VMX_LIFETIMES_QUIT")) QSKIP("a quit row's process");
    QFETCH(QString, row);
    QFETCH(int, event);
    runRow(row, Event(event));
}

// A disconnected tab closed from the program goes once its sound has shut
// down; a connection asked for meanwhile in the current tab, which is that
// one, must not go with it.
void TstProgramLifetimes::connectInAClosingTab() {
    if (qEnvironmentVariableIsSet("VMX_LIFETIMES_QUIT")) QSKIP("a quit row's process");
    QVERIFY(connectTab());
    QPointer<ServerView> closing = m_view;
    closing->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(closing->getConnectStatus() == STATUS_DISCONNECTED, kWaitMs);
    m_server->stop();
    tabs()->setCurrentWidget(closing);
    tabs()->removeServerView(closing);
    QVERIFY2(closing, "the tab went at once: nothing to wait for");
    QVERIFY(connectTab());
    QPointer<ServerView> connected = m_view;
    QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), kWaitMs);
    QVERIFY(connected);
    QCOMPARE(connected->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED));
}

void TstProgramLifetimes::quit_data() {
    QTest::addColumn<QString>("row");
    for (const QString& name : rows().keys()) QTest::newRow(qPrintable(name)) << name;
}

void TstProgramLifetimes::quit() {
    QFETCH(QString, row);
    if (qEnvironmentVariable("VMX_LIFETIMES_QUIT") != row) QSKIP("another process quits at this row");
    runRow(row, Event::Quit);
}

// Between rows: the row's windows closed, its tab and server gone.
void TstProgramLifetimes::cleanup() {
    if (m_window.isNull() || m_window->hasClosed()) return;
    // What the closing windows ask is answered so that they close.
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            for (QMessageBox::StandardButton button : {QMessageBox::Discard, QMessageBox::Yes, QMessageBox::Ok})
                if (QAbstractButton* found = box->button(button)) {
                    found->click();
                    return;
                }
        }
        modal->reject();
    });
    answerer.start();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == m_window || !window->isVisible()) continue;
        if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
        else window->close();
    }
    if (m_view) {
        if (m_view->getConnectStatus() != STATUS_DISCONNECTED) {
            m_view->onDisconnectRequest(false);
            QTRY_VERIFY_WITH_TIMEOUT(m_view.isNull() || m_view->getConnectStatus() == STATUS_DISCONNECTED, kWaitMs);
        }
        if (m_view) tabs()->removeServerView(m_view);
        // Removed once its sound has shut down.
        QTRY_VERIFY_WITH_TIMEOUT(m_view.isNull(), kWaitMs);
    }
    if (m_server) m_server->stop();
    m_server.reset();
    QTRY_VERIFY_WITH_TIMEOUT(nothingModal(), kWaitMs);
}

int main(int argc, char** argv) {
    Lines lines;
    g_lines = &lines;
    UserLoggingRelay::setLogSink([](const char* message, int level, const char*, std::uint64_t, const char*,
                                    const char*) {
        if (g_lines != nullptr) g_lines->add(QString::fromUtf8(message), level);
    });
    const int code = composedprogram::run<TstProgramLifetimes>(argc, argv, [](SettingsDatabase& settings) {
        // A user who has started the program before: no first-start wizard.
        QFile secrets(ConfigLocation::configPath() + QStringLiteral("vmxclientui_qt.secrets.conf"));
        (void)secrets.open(QIODevice::WriteOnly);
        // ... and has seen what is new: the news window would otherwise
        // open once the start's update check ends, at a moment no row can
        // foresee, and take the place of the row's own menu or question.
        settings.setValue(QStringLiteral("Misc"), QStringLiteral("LastShownNewsBrowserVersion"),
                          std::numeric_limits<int>::max());
    });
    UserLoggingRelay::setLogSink({});
    g_lines = nullptr;
    return code;
}

#include "tst_programlifetimes.moc"
