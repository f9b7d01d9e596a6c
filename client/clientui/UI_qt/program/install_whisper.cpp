// The whisper lists behind the server view's and the main window's seams:
// the hotkeys start and stop lists and replies, a connection set up again
// restarts its lists, the server's whisper target errors are announced.
#include "program/install.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QWidget>

#include <algorithm>

#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "whisper/whisperdialog.h"
#include "whisper/whisperhistorywidget.h"
#include "whisper/whispermanager.h"
#include "whisper/whisperreceivemanager.h"

namespace program {

namespace {

// The connection's tab, from the main window's tab manager; where no window
// is made (the managers made on first use) the tabs are found among the
// widgets.
ServerView* findServerView(uint64 scHandlerID) {
    if (scHandlerID == 0) return nullptr;
    if (MainWindow* window = MainWindow::running()) {
        ServerViewManager* tabs = window->serverViewManager();
        return tabs != nullptr ? qobject_cast<ServerView*>(tabs->getServerView(scHandlerID)) : nullptr;
    }
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* view = qobject_cast<ServerView*>(widget);
        if (view && view->getServerConnectionHandlerID() == scHandlerID) return view;
    }
    return nullptr;
}

// Made by the main window at its WHISPER stage as its child (or on first use where no
// window is made), once the settings are open; gone with the window's
// teardown, which saves the lists, else when the application quits.
WhisperManager* manager(QObject* mainWindow = nullptr) {
    if (!WhisperManager::m_instance) {
        WhisperManager::createInstance(mainWindow, &findServerView);
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { WhisperManager::destroyInstance(); });
    }
    return WhisperManager::m_instance;
}

// The listeners the main window and the options page set, kept apart from
// the receiver so that they survive its creation on first use.
struct ReceiveListeners {
    std::function<void(int, int)> modeChanged;
    std::function<void(uint64)> whisperReceived;
    QHash<int, std::function<void(int, int)>> observers;
    int nextObserver = 1;
};

ReceiveListeners& listeners() {
    static ReceiveListeners l;
    return l;
}

WhisperReceiveManager* receiver(QObject* mainWindow = nullptr) {
    if (!WhisperReceiveManager::instance()) {
        WhisperReceiveManager::createInstance(mainWindow, &findServerView);
        WhisperReceiveManager* r = WhisperReceiveManager::instance();
        r->setHistorySink(std::make_shared<WhisperHistoryWindows>());
        WhisperHistoryWidget::setRemoveDelaySource([] {
            WhisperReceiveManager* live = WhisperReceiveManager::instance();
            return live ? live->m_removeHistoryClientDelay : 1;
        });
        WhisperHistoryWidget::setAllowModeSource([] {
            WhisperReceiveManager* live = WhisperReceiveManager::instance();
            return live ? live->m_allowWhisperMode : 0;
        });
        QObject::connect(r, &WhisperReceiveManager::allowWhisperModeChanged, r, [](int newMode, int oldMode) {
            if (listeners().modeChanged) listeners().modeChanged(newMode, oldMode);
            const auto observers = listeners().observers;
            for (const auto& observer : observers) observer(newMode, oldMode);
        });
        QObject::connect(r, &WhisperReceiveManager::whisperReceived, r, [](uint64 handler) {
            if (listeners().whisperReceived) listeners().whisperReceived(handler);
        });
        ServerViewSeams& seams = ServerViewSeams::current();
        seams.fillStandIns();
        seams.identities->addContactChangeListener([](const QStringList& uids, int property) {
            if (WhisperReceiveManager* live = WhisperReceiveManager::instance()) live->onContactChanged(uids, property);
        });
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { WhisperReceiveManager::destroyInstance(); });
    }
    return WhisperReceiveManager::instance();
}

class ViewWhisper : public SvWhisper {
public:
    void onServerViewDisconnected(uint64 scHandlerID) override {
        if (WhisperManager::m_instance) WhisperManager::m_instance->onServerViewDisconnected(scHandlerID);
        if (WhisperReceiveManager* r = WhisperReceiveManager::instance()) r->onServerViewDisconnected(scHandlerID);
    }
    void onWhisperReceived(uint64 scHandlerID, anyID clientID) override {
        receiver()->onWhisperReceived(scHandlerID, clientID);
    }
    void onClientWhispering(uint64 scHandlerID, anyID clientID, int status, TreeItem* item) override {
        receiver()->onClientWhispering(scHandlerID, clientID, status, item);
    }
    // The view asks it for a new tree item: shown whispering while it is.
    bool isClientAllowed(uint64 scHandlerID, anyID clientID) const override {
        return receiver()->isClientWhispering(scHandlerID, clientID);
    }
    void touchClient(uint64 scHandlerID, anyID clientID, bool add) override {
        if (!add) receiver()->refreshWhisperStamp(scHandlerID, clientID);
    }
    void clientUIDKnown(uint64 scHandlerID, anyID clientID, const QString& uid, const QString& nickname) override {
        receiver()->onClientUIDfromClientID(scHandlerID, clientID, uid, nickname);
    }
    void restartWhisperLists(uint64 scHandlerID, const QString& serverUID) override {
        manager()->restartWhisperLists(scHandlerID, serverUID);
    }
    void onWhisperError(uint64 scHandlerID, unsigned int error) override {
        manager()->onWhisperError(scHandlerID, error);
    }
    // The hotkey windows list and name the lists through these. By name
    // (then id): the lists are kept in a hash, whose order Qt 6 seeds anew
    // in every process, so in the hash's order the hotkey dialog's rows
    // came in another order at every start.
    QList<QPair<QUuid, QString>> whisperLists() const override {
        QList<QPair<QUuid, QString>> out;
        const WhisperLists& lists = manager()->whisperLists();
        for (auto it = lists.cbegin(); it != lists.cend(); ++it)
            if (it.value() && !it.value()->temporary) out.append({it.key(), it.value()->name});
        std::sort(out.begin(), out.end(), [](const QPair<QUuid, QString>& a, const QPair<QUuid, QString>& b) {
            if (const int byName = a.second.compare(b.second, Qt::CaseInsensitive); byName != 0) return byName < 0;
            if (const int exact = a.second.compare(b.second); exact != 0) return exact < 0;
            return a.first.toString() < b.first.toString();
        });
        return out;
    }
    QString whisperListName(const QUuid& list) const override { return manager()->getWhisperListName(list); }
};

class WindowWhisper : public WhisperSeam {
public:
    void createManagers(QObject* mainWindow) override {
        manager(mainWindow);
        receiver(mainWindow);
    }
    // The received whispers' manager first: its history windows ask the
    // lists' manager nothing, the lists' manager stores its lists.
    void destroyManagers() override {
        WhisperReceiveManager::destroyInstance();
        WhisperManager::destroyInstance();
    }
    bool isWhispering(uint64 scHandlerID) const override { return manager()->isWhispering(scHandlerID); }
    void startWhisperList(uint64 scHandlerID, const QUuid& list) override {
        manager()->startWhisperList(scHandlerID, list);
    }
    void startWhisperReply(uint64 scHandlerID, const QString& clientUid) override {
        manager()->startWhisperReply(scHandlerID, clientUid);
    }
    void stopWhisper(uint64 scHandlerID, const QUuid& list) override { manager()->stopWhisper(scHandlerID, list); }
    QString lastWhispererUid(uint64 scHandlerID) const override { return receiver()->getLastWhisperer(scHandlerID); }
    int allowWhisperMode() const override { return receiver()->m_allowWhisperMode; }
    void setAllowWhisperMode(int mode) override { receiver()->setAllowWhisperMode(mode); }
    void setModeChangedListener(std::function<void(int newMode, int oldMode)> listener) override {
        listeners().modeChanged = std::move(listener);
    }
    void setWhisperReceivedListener(std::function<void(uint64 serverConnectionHandlerID)> listener) override {
        listeners().whisperReceived = std::move(listener);
    }
    int addModeChangedObserver(std::function<void(int newMode, int oldMode)> observer) override {
        const int id = listeners().nextObserver++;
        listeners().observers.insert(id, std::move(observer));
        return id;
    }
    void removeModeChangedObserver(int id) override { listeners().observers.remove(id); }
    bool playNotifySound() const override { return receiver()->m_playNotifySound; }
    void setPlayNotifySound(bool on) override { receiver()->m_playNotifySound = on; }
    bool autoShowHistory() const override { return receiver()->m_autoShowHistory; }
    void setAutoShowHistory(bool on) override { receiver()->m_autoShowHistory = on; }
    int removeHistoryClientDelay() const override { return receiver()->m_removeHistoryClientDelay; }
    void setRemoveHistoryClientDelay(int minutes) override { receiver()->m_removeHistoryClientDelay = qMax(1, minutes); }
    void saveSettings() override { receiver()->saveSettings(); }
    void showWhisperDialog() override {
        manager();  // the dialog copies the manager's lists
        WhisperDialog::showWhisperDialog();
    }
    void setApplicationClosing() override { WhisperDialog::setApplicationClosing(); }
    void showWhisperHistory(uint64 scHandlerID) override {
        receiver();  // the windows' delay and allow mode are the receiver's
        WhisperHistoryWidget::instance(scHandlerID, true);
    }
};

}  // namespace

void installWhisper() {
    ServerViewSeams::current().whisper = std::make_shared<ViewWhisper>();
    MainWindowSeams::current().whispers = std::make_shared<WindowWhisper>();
}

}  // namespace program
