// The notifications service behind the server view's and the main window's
// seams: every event of a connection is announced with the tab's sound
// pack, the options' Notifications page edits the packs, the sound setup's
// test sounds play through it. The service is made once the main window
// exists (the first announcement or page asks for it) and goes when the
// application quits, which saves the pack settings.
#include "program/install.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QToolBar>

#include <vmxclient/vmxclient.h>

#include "audio/mastervolumewidget.h"
#include "audio/notifications.h"
#include "audio/recorder.h"
#include "audio/sound3Dwidget.h"
#include "audio/sound3dmanager.h"
#include "audio/texttospeech.h"
#include "audio/uservolumewidget.h"
#include "audio/warnwhenmutedinfodialog.h"
#include "foundation/seams.h"
#include "foundation/uilog.h"
#include "identities/friendfoelist.h"
#include "identities/phoneticnicknamedialog.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/vmxapplication.h"
#include "shell/voicedatahooks.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeseams.h"
#include "widgets/profilemanager.h"
#include "widgets/widgetseams.h"

namespace program {

namespace {

// The current tab of the first server tab widget: where speech goes when no
// connection's device has the name asked for.
uint64 currentTabHandler() {
    // The cast is to the shell's ServerViewManager, which the servertabs class of the same name
    // derives from. allWidgets() has no defined order, so with several tab widgets "first" means
    // whichever the list holds first. Without one the result is 0.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* tabs = qobject_cast<ServerViewManager*>(widget)) return tabs->getCurrentServerConnectionHandlerID();
    return 0;
}

// Makes the service on the first call and returns that same one afterwards. Queries create it too,
// so code that must not bring it into being has to ask Notifications::existingInstance() instead.
Notifications* service() {
    if (!Notifications::existingInstance()) {
        Notifications::Options options;
        // The engine is given the function, not a handler id, so the current tab can be looked up
        // when speech needs it and not when the engine is made.
        options.makeSpeech = [](unsigned int* error) { return new TextToSpeech(error, &currentTabHandler); };
        Notifications::createInstance(std::move(options));
    }
    return Notifications::existingInstance();
}

// Every tab of every server tab widget that is connected.
QList<uint64> connectedTabHandlers() {
    QList<uint64> out;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* tabs = qobject_cast<servertabs::ServerViewManager*>(widget)) {
            const QHash<uint64, ServerView*> views = tabs->getServerViews();
            for (auto it = views.cbegin(); it != views.cend(); ++it) {
                int status = 0;
                // A handler is listed when the call succeeds (returns 0) and the status is
                // nonzero. A call returning 0 with status 0 leaves the tab out, and so does a
                // failed call, whatever the status holds.
                if (vmxclient_getConnectionStatus(it.key(), &status) == 0 && status != 0) out.append(it.key());
            }
        }
    }
    return out;
}

class WindowSound3D : public Sound3DSeam {
public:
    void set3DSoundEnabled(bool enabled) override { Sound3DManager::instance()->set3DSoundEnabled(enabled); }
    void toggle3DSound() override { Sound3DManager::instance()->toggle3DSound(); }
    // Sets a flag on the manager and leaves it in existence; destroy() is the separate step that
    // ends it.
    void setQuitting() override { Sound3DManager::instance()->m_quitting = true; }
    void destroy() override { Sound3DManager::destroyInstance(); }
};

// The tab of a connection, in whichever tab widget holds it.
ServerView* viewOf(uint64 scHandlerID) {
    // A null result or a view of another type fails the cast and the search goes on to the next
    // tab widget. Callers have to expect null, since a tab can be closed while its connection's
    // events are still arriving.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* tabs = qobject_cast<ServerViewManager*>(widget))
            if (auto* view = qobject_cast<ServerView*>(tabs->getServerView(scHandlerID))) return view;
    return nullptr;
}

// The volume windows keep their modifiers in the contact list.
class FriendFoeVolumeContacts : public UserVolumeContacts {
public:
    bool storedModifier(const QString& uid, float* decibels) const override {
        const FriendFoeListItem* entry = FriendFoeList::instance()->getFriendFoe(uid);
        const ContactSeam& contacts = foundationseams::contacts();
        // Without a contact, or for a contact without a modifier, *decibels stays as the caller
        // left it, so the return value has to be checked before the number is used. For a contact
        // stored with -6 the method writes -6 and returns true.
        if (!entry || !contacts.hasVolumeModifier(entry)) return false;
        *decibels = contacts.volumeModifier(entry);
        return true;
    }
    void setModifier(const QString& nickname, const QString& uid, float decibels) const override {
        FriendFoeList::instance()->setVolumeModifier(nickname, uid, decibels);
    }
    void removeModifier(const QString& uid) const override { FriendFoeList::instance()->removeVolumeModifier(uid); }
};

// The names the tree's contacts give clients (a contact's phonetic
// nickname, or the client's own again once the contact is gone) are the
// names spoken announcements use.
class TreeSpeech : public TreeSpeechNames {
public:
    void setClientSpeechName(uint64 h, anyID client, const QString& name) const override {
        // Goes to the same service as ViewNotifications::setClientSpeechName(), so for one client
        // the later of the two calls sets the name.
        service()->setClientSpeechName(h, client, name);
    }
};

class VolumeWindows : public VolumeWindowSeam {
public:
    bool hasVolumeWindow(quint64 handlerId, quint16 clientId) const override {
        return UserVolumeWidget::hasInstance(handlerId, clientId);
    }
};

// The recorder is made on the first recording and then taps the voice
// hooks; until then nothing records and no worker thread runs.
// Its failures reach the tab of the connection: without this, a recording
// ended by a failed write left the chat at "Started recording" and the
// Stop action enabled.
Recorder* recorder() {
    // Has to be read before getInstance(), which creates the recorder if there is none. It tells
    // whether this call made it, and so whether the voice hooks still need to be given it.
    const bool made = Recorder::hasInstance();
    Recorder* r = Recorder::getInstance();
    if (!made) voicedatahooks::setRecorder(r);
    static QPointer<Recorder> wired;
    // A QPointer turns null when its recorder is destroyed, so a recorder made later is wired
    // again even if it lands at the same address. On the first call wired is null and the signal
    // is connected; on the second it equals r and the connect is skipped, which keeps one failure
    // from being shown twice.
    if (wired != r) {
        wired = r;
        QObject::connect(r, &Recorder::recordingFailed, r, [](uint64 scHandlerID, const QString& error) {
            // The view is looked up when the failure arrives, not when the recording starts. If
            // the tab has been closed by then, the message is dropped.
            if (ServerView* view = viewOf(scHandlerID)) view->showRecordingFailed(error);
        });
    }
    return r;
}

class WindowRecorder : public RecorderSeam {
public:
    bool isRecording(uint64 scHandlerID) const override {
        // Asking hasInstance() first keeps a mere query from creating the recorder; with none made
        // the answer is false.
        return Recorder::hasInstance() && Recorder::getInstance()->isRecording(scHandlerID);
    }
    void startVoiceRecording(uint64 scHandlerID, const QString& path) override {
        // Starting goes through recorder(), so the voice hooks and the failure signal are in place
        // before the recording begins.
        recorder()->startVoiceRecording(scHandlerID, path);
    }
    void stopVoiceRecording(uint64 scHandlerID) override { recorder()->stopVoiceRecording(scHandlerID); }
};

// Holds no state: the methods find the recorder, the view, the 3D sound manager or the service at
// the time of the call. One shared object can therefore serve every tab, with scHandlerID telling
// them apart.
class ViewNotifications : public SvNotifications {
public:
    bool isRecording(uint64 scHandlerID) const override {
        return Recorder::hasInstance() && Recorder::getInstance()->isRecording(scHandlerID);
    }
    void stopRecording(uint64 scHandlerID) override {
        // With no recorder there is nothing to stop, and none is made for it.
        if (Recorder::hasInstance()) Recorder::getInstance()->stopRecording(scHandlerID);
    }
    bool isRecordingStartPending(uint64 scHandlerID) const override {
        return Recorder::hasInstance() && Recorder::getInstance()->isStartPending(scHandlerID);
    }
    bool isRecordingStopPending(uint64 scHandlerID) const override {
        return Recorder::hasInstance() && Recorder::getInstance()->isStopPending(scHandlerID);
    }
    bool startRecording(uint64 scHandlerID, QString* error) override {
        return recorder()->startRecording(scHandlerID, error);
    }
    void showUserVolumeWidget(uint64 scHandlerID, anyID clientID) override {
        // The window is opened on the connection's view; if no tab holds the connection, nothing
        // is shown.
        if (ServerView* view = viewOf(scHandlerID)) UserVolumeWidget::showUserVolumeWidget(view, clientID);
    }
    bool isSound3DActive() const override { return Sound3DManager::instance()->is3DSoundEnabled(); }
    // The client's facts as its tree item shows them: the channel above it,
    // whether it whispers to us now, its name, identifier and commander
    // flag. A client the tab's tree does not hold is not placed.
    void applyClientPosition(uint64 scHandlerID, anyID clientID) override {
        // Client id 0 stands for no client here and is turned away before the tree is searched.
        if (clientID == 0) return;
        ServerView* view = viewOf(scHandlerID);
        const TreeModel* model = view ? view->treeModel() : nullptr;
        const TreeItem* item = model ? model->getClientItem(clientID) : nullptr;
        // The channel id is read from the item's parent, so an item not placed under one has no
        // position to report, and going on would dereference null.
        if (!item || !item->getParent()) return;
        // For client 5 under channel 12 the manager receives 5 and 12, followed by the whisper
        // state, name, identifier and commander flag read from the item at this moment. Later
        // changes in the tree reach the manager through another call.
        Sound3DManager::instance()->applyClientPosition(scHandlerID, clientID, item->getParent()->getID(),
                                                        item->isWhispering(), item->getName(),
                                                        item->getUniqueIdentifier(), item->isChannelCommander());
    }
    void onChannelCommanderChanged(uint64 scHandlerID, anyID clientID, bool on) override {
        Sound3DManager::instance()->onClientChannelCommanderChanged(scHandlerID, clientID, on);
    }
    void updateCurrentServer3D() override { Sound3DManager::instance()->updateCurrentServer(); }
    SvSound3DWidget* makeSound3DWidget(uint64 scHandlerID, const QString& channelPath) override {
        // The widget is made without a parent, so the caller has to place it in a layout or
        // otherwise take ownership.
        return new Sound3DWidget(scHandlerID, channelPath);
    }
    void onServerGroupsChanged(uint64 scHandlerID, uint64 serverGroupID, anyID clientID) override {
        Sound3DManager::instance()->onServerGroupsChanged(scHandlerID, serverGroupID, clientID);
    }
    void onChannelGroupChanged(uint64 scHandlerID, uint64 channelGroupID, uint64 channelID, anyID clientID) override {
        Sound3DManager::instance()->onChannelGroupChanged(scHandlerID, channelGroupID, channelID, clientID);
    }
    // The seam and the service each have their own constant for "no contact". The seam's value is
    // translated by name and other values pass unchanged, so the two constants need not be equal,
    // but the remaining contact values must mean the same on both sides.
    bool playNotification(uint64 scHandlerID, const QString& soundPack, int notificationID, uint64 channelID,
                          const QString& channelName, anyID clientID, const QString& clientName,
                          int contactStatus, bool force) override {
        // The contact is the caller's: looked up here by the client id, it
        // came from the library, where a client that just left is gone
        // (a friend's disconnect played as a stranger's), and it reached
        // notifications that name no contact at all.
        return service()->playNotification(scHandlerID, soundPack, NotificationId(notificationID), channelID,
                                           channelName, clientID, clientName,
                                           contactStatus == SvNotifications::NoContact ? Notifications::kNoContact
                                                                                       : contactStatus,
                                           force);
    }
    int getTextLocation(const QString& soundPack, int notificationID) const override {
        // Notification ids cross the seams as plain int and become NotificationId at this border.
        // Nothing here checks the range, so callers must pass ids the service knows.
        return service()->getTextLocation(soundPack, NotificationId(notificationID));
    }
    void setServerSpeechName(uint64 scHandlerID, const QString& name) override {
        service()->setServerSpeechName(scHandlerID, name);
    }
    void removeServerSpeechName(uint64 scHandlerID) override { service()->removeServerSpeechName(scHandlerID); }
    void removeClientSpeechName(uint64 scHandlerID, anyID clientID) override {
        service()->removeClientSpeechName(scHandlerID, clientID);
    }
    void setSoundPackVolume(float decibel) override { service()->onPlaybackSoundpackVolumeChanged(decibel); }
    void removeChannelSpeechName(uint64 scHandlerID, uint64 channelID) override {
        service()->removeChannelSpeechName(scHandlerID, channelID);
    }
    bool isEnabled(const QString& soundPack, int notificationID) const override {
        return service()->isEnabled(soundPack, NotificationId(notificationID));
    }
    QStringList getSoundPacks() const override { return service()->getSoundPacks(); }
    QString getSoundPackName(const QString& folder) const override { return service()->getSoundPackName(folder); }
    QString getWaveFile(const QString& soundPack, int notificationID) const override {
        return service()->getWaveFile(soundPack, NotificationId(notificationID));
    }
    void setClientSpeechName(uint64 scHandlerID, anyID clientID, const QString& name) override {
        service()->setClientSpeechName(scHandlerID, clientID, name);
    }
    void setChannelSpeechName(uint64 scHandlerID, uint64 channelID, const QString& name) override {
        service()->setChannelSpeechName(scHandlerID, channelID, name);
    }
    // Once per configuration; "Disable" stops every tab's beeping at once
    // through the window's cached switch.
    void showWarnWhenMutedHint(QWidget* mainWindow) override {
        // The hint's own dialog is made when this returns false; a true result ends the call here.
        if (WarnWhenMutedInfoDialog::showIfNeeded()) return;
        auto* dialog = new WarnWhenMutedInfoDialog(mainWindow);
        // The guarded pointer is null if the widget is not a MainWindow, and becomes null once the
        // window is gone. The dialog still opens in the first case, but its signal then changes no
        // cached switch.
        QPointer<MainWindow> window = qobject_cast<MainWindow*>(mainWindow);
        QObject::connect(dialog, &WarnWhenMutedInfoDialog::warningDisabled, dialog, [window] {
            if (window) window->setWarnWhenMuted(false);
        });
        dialog->show();
    }
};

// The main window's and the options pages' way to the same single service the tabs use through
// ViewNotifications, so a pack edited or muted through this class is edited or muted for them as
// well.
class WindowNotifications : public NotificationsSeam {
public:
    // Called for its side effect: service() creates the instance if none exists yet.
    void start() override { service(); }
    bool isAvailable() const override { return service() != nullptr; }
    QString currentSoundPack() const override { return service()->currentSoundPack(); }
    int getTextLocation(const QString& serverLabel, int notificationID) const override {
        return service()->getTextLocation(serverLabel, NotificationId(notificationID));
    }
    // The mute flag is kept in the service and not in this class, so it lasts as long as the
    // service does.
    bool soundsMuted() const override { return service()->m_muted; }
    void setSoundsMuted(bool muted) override { service()->m_muted = muted; }
    bool playNotification(uint64 scHandlerID, const QString& soundPack, int notificationID,
                          const QString& channelName, const QString& clientName, bool force) override {
        // This seam carries names but no ids, so channel and client id go down as 0 and the
        // contact as kNoContact. Code that needs the ids or the contact's status has to come in
        // through ViewNotifications::playNotification().
        return service()->playNotification(scHandlerID, soundPack, NotificationId(notificationID), 0, channelName, 0,
                                           clientName, Notifications::kNoContact, force);
    }
    QStringList soundPacks() const override { return service()->getSoundPacks(); }
    QString soundPackName(const QString& folder) const override { return service()->getSoundPackName(folder); }
    bool changeSoundPack(const QString& folder) override { return service()->changeSoundPack(folder); }
    void onPlaybackSoundpackVolumeChanged(float decibel) override {
        service()->onPlaybackSoundpackVolumeChanged(decibel);
    }
    int notifyWhichSounds() const override { return service()->m_notifyWhichSounds; }
    void setNotifyWhichSounds(int mode) override { service()->m_notifyWhichSounds = mode; }
    bool isSoundPackReadOnly(const QString& folder) const override { return service()->isSoundPackReadOnly(folder); }
    void loadSoundPack(const QString& folder) override { service()->loadSoundPack(folder); }
    void saveSoundPack(const QString& folder, const QHash<int, QString>& scripts) override {
        // The seam's hash has int keys in no order, while the service takes a map sorted by
        // NotificationId: scripts given as 7 and 3 arrive as 3, then 7. An empty hash is still
        // passed on, as an empty map.
        QMap<NotificationId, QString> byId;
        for (auto it = scripts.cbegin(); it != scripts.cend(); ++it) byId.insert(NotificationId(it.key()), it.value());
        service()->saveSoundPack(folder, byId);
    }
    QString getSoundScript(const QString& folder, int notificationID) const override {
        return service()->getSoundScript(folder, NotificationId(notificationID));
    }
    void setSoundScript(const QString& folder, int notificationID, const QString& script) override {
        service()->setSoundScript(folder, NotificationId(notificationID), script);
    }
    QString readSoundScript(const QString& folder, int notificationID) const override {
        return service()->readSoundScript(folder, NotificationId(notificationID));
    }
    bool isEnabled(const QString& folder, int notificationID) const override {
        return service()->isEnabled(folder, NotificationId(notificationID));
    }
    void setEnabled(const QString& folder, int notificationID, bool enabled) override {
        service()->setEnabled(folder, NotificationId(notificationID), enabled);
    }
    int getSoundPackTextLocation(const QString& folder, int notificationID) const override {
        return service()->getTextLocation(folder, NotificationId(notificationID));
    }
    void setSoundPackTextLocation(const QString& folder, int notificationID, int flags) override {
        service()->setTextLocation(folder, NotificationId(notificationID), flags);
    }
    bool isImportant(int notificationID) const override { return service()->isImportant(NotificationId(notificationID)); }
    void addImportant(int notificationID) override { service()->addImportant(NotificationId(notificationID)); }
    void removeImportant(int notificationID) override { service()->removeImportant(NotificationId(notificationID)); }
    void saveImportantSounds() override { service()->saveImportantSounds(); }
    void resetWarnWhenMutedShown() override { WarnWhenMutedInfoDialog::resetShown(); }
};

// The tool bar's slider over the current tab's playback profile: one
// widget for the window's life, which the tool bar's rebuilds keep.
class WindowMasterVolume : public MasterVolumeSeam {
public:
    QWidget* makeToolBarWidget(QToolBar* toolBar) override {
        auto* widget = new MasterVolumeWidget(toolBar);
        m_widget = widget;
        // The tool bar widget and the main window may arrive in either order. Whichever comes
        // second triggers attach(): here if the window is already known, in connectToMainWindow()
        // if the widget is. A widget made later takes the place of the earlier one in m_widget,
        // and the calls below then go to it.
        if (m_window) attach(widget);
        return widget;
    }
    void connectToMainWindow(QWidget* window, std::function<void(float, const QString&)> sliderMoved) override {
        if (!window) uilog::assertion(QStringLiteral("mainWindow"));
        // With a null window tabs() finds nothing: the profile name stays empty and slider moves
        // reach no tab.
        m_window = window;
        m_sliderMoved = std::move(sliderMoved);
        // Meant to run once for a given widget. attach() adds its slider connection without
        // removing an earlier one, so attaching the same widget twice would report each move
        // twice.
        if (m_widget) attach(m_widget);
    }
    // m_widget is null before the tool bar has made the widget and again after it is deleted. The
    // answer is then false, and the volume methods below do nothing.
    bool isEnabled() const override { return m_widget && m_widget->isEnabled(); }
    void updateFromCurrentServer() override {
        if (m_widget) m_widget->updateFromCurrentServer();
    }
    void increaseVolume() override {
        if (m_widget) m_widget->increaseVolume();
    }
    void decreaseVolume() override {
        if (m_widget) m_widget->decreaseVolume();
    }
    void onPlaybackSliderValueChanged(float decibel, const QString& profile) override {
        if (m_widget) m_widget->onPlaybackSliderValueChanged(decibel, profile);
    }
    void addMainSliderListener(QObject* receiver,
                               std::function<void(float decibel, const QString& profile)> listener) override {
        // The receiver is kept as a guarded pointer that decides whether the listener may still
        // run. A listener registered with a null receiver is therefore never called.
        m_listeners.append({receiver, std::move(listener)});
    }

private:
    servertabs::ServerViewManager* tabs() const {
        // Searched anew on each call, through all levels of the window's children, so no pointer
        // to the tab widget is kept that could go stale. Callers must handle null.
        return m_window ? m_window->findChild<servertabs::ServerViewManager*>() : nullptr;
    }
    // Ties a widget to the tabs in both directions: the host lets it read the current profile and
    // set volumes, and the signals bring slider moves and device changes across. The functions
    // capture this, so the seam object has to outlive the widget.
    void attach(MasterVolumeWidget* widget) {
        MasterVolumeWidget::Host host;
        host.currentProfile = [this] {
            servertabs::ServerViewManager* manager = tabs();
            ServerView* view = manager ? manager->getCurrentServerView() : nullptr;
            // With no tab open the profile name is empty, which the widget must be able to take.
            return view ? view->getPlaybackProfileName() : QString();
        };
        host.applyToTabs = [this](const QString& profile, float decibel) {
            if (servertabs::ServerViewManager* manager = tabs()) {
                // The profile arrives in its saved form, so each view's name is converted before
                // the comparison. Volume belongs to the profile and not to one tab: if two of
                // three tabs use the profile and the slider goes to -6, both get -6 and the third
                // is left alone.
                for (ServerView* view : manager->getServerViews())
                    if (ProfileManager::profileNameToSaveFormat(view->getPlaybackProfileName()) == profile)
                        view->setVolumeModifier(decibel);
            }
        };
        QObject::connect(widget, &MasterVolumeWidget::mainSliderValueChanged, widget,
                         [this](float decibel, const QString& profile) {
                             // The window's own handler runs first, then the listeners in the
                             // order they were added. m_sliderMoved is read when the signal fires,
                             // so a handler set after this connection is still the one used.
                             if (m_sliderMoved) m_sliderMoved(decibel, profile);
                             // as_const keeps the range loop from detaching, and so copying, Qt's
                             // implicitly shared list.
                             for (const Listener& l : std::as_const(m_listeners))
                                 if (l.receiver) l.listener(decibel, profile);
                         });
        // Without a tab widget at this point, device and tab changes are not followed; nothing
        // here tries again later.
        if (servertabs::ServerViewManager* manager = tabs()) {
            // Each view's device changes reach the widget once: the current
            // view is connected anew whenever the tab changes.
            const auto follow = [manager, widget] {
                // The signal does not say which view was current before, so the widget is
                // disconnected from all of them; for a view that was not connected this does
                // nothing. Otherwise going from tab A to B and back to A would connect A twice,
                // and each of its device changes would arrive twice.
                for (ServerView* view : manager->getServerViews())
                    QObject::disconnect(view, &ServerView::soundDevicesChanged, widget,
                                        &MasterVolumeWidget::onSoundDevicesChanged);
                if (ServerView* view = manager->getCurrentServerView())
                    QObject::connect(view, &ServerView::soundDevicesChanged, widget,
                                     &MasterVolumeWidget::onSoundDevicesChanged);
            };
            // Connects the tab that is already current, which otherwise would have to wait for the
            // first tabsModified.
            follow();
            // The widget is the context object, so the connection ends with it and the captured
            // pointer is not used afterwards. follow() runs before the widget hears of the change,
            // so the new view's device signal is already connected when onServerViewChanged()
            // runs.
            QObject::connect(manager, &::ServerViewManager::tabsModified, widget, [widget, follow](int index) {
                follow();
                widget->onServerViewChanged(index);
            });
        }
        // Comes last, so whatever the widget emits while taking the host already finds its
        // connections in place.
        widget->connectToMainWindow(std::move(host));
    }

    struct Listener {
        QPointer<QObject> receiver;
        std::function<void(float, const QString&)> listener;
    };
    // The window and the tool bar widget belong to others; guarded pointers let the methods above
    // notice when either has been deleted.
    QPointer<QWidget> m_window;
    QPointer<MasterVolumeWidget> m_widget;
    std::function<void(float, const QString&)> m_sliderMoved;
    QList<Listener> m_listeners;
};

}  // namespace

void installAudio() {
    // The service goes at quit after the caches are cleared and before the
    // singletons, whatever else runs there first.
    std::function<void()> earlier = VMXApplication::beforeSingletonsDestroyed();
    // There is one hook, and setting it replaces the one before. The earlier function is therefore
    // captured by value and run first; without that, clean-up registered by previous installs
    // would be lost. An install that sets the hook after this one has to chain in the same way, or
    // the service is not destroyed here.
    VMXApplication::setBeforeSingletonsDestroyed([earlier] {
        if (earlier) earlier();
        Notifications::destroyInstance();
    });
    // Making the seam objects does not create the service, the recorder or a window; that waits
    // until one of their methods is called.
    ServerViewSeams::current().notifications = std::make_shared<ViewNotifications>();
    MainWindowSeams::current().notifications = std::make_shared<WindowNotifications>();
    MainWindowSeams::current().masterVolume = std::make_shared<WindowMasterVolume>();
    MainWindowSeams::current().recorder = std::make_shared<WindowRecorder>();
    MainWindowSeams::current().sound3D = std::make_shared<WindowSound3D>();
    // Functions are passed instead of ids, so the manager can ask for the tabs as they are at that
    // moment; at installation there may be none.
    Sound3DManager::setTabs(&currentTabHandler, &connectedTabHandlers);
    // Handed over as a plain pointer, so the object must stay alive after this function returns. A
    // function-local static does; the same holds for the two below.
    static const FriendFoeVolumeContacts volumeContacts;
    UserVolumeWidget::setContacts(&volumeContacts);
    static const VolumeWindows volumeWindows;
    widgetseams::setVolumeWindows(&volumeWindows);
    static const TreeSpeech treeSpeech;
    treeseams::setSpeechNames(&treeSpeech);
    // The phonetic nickname is heard the way announcements say a client's
    // name: through the notifications' engine, on the current tab's device.
    PhoneticNicknameDialog::setSpeaker(
        [](const QByteArray& clientName) {
            // With no speech engine the request is silently ignored. The nickname comes as UTF-8
            // bytes and goes in as the client name, while the text to speak is just that name's
            // placeholder, so no announcement wording surrounds it.
            if (TextToSpeech* speech = service()->textToSpeech())
                speech->say(QString(), QString::fromUtf8(clientName), QString(), QStringLiteral("${clientname}"));
        },
        [] { return service()->textToSpeech() != nullptr; });
}

}  // namespace program
