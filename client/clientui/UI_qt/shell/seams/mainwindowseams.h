#pragma once
// The services of later subsystems the main window calls, one small
// interface each, and the set the window takes them from. Every default
// answers "absent" (null, 0, empty); start-up installs the real ones as
// their subsystems land, tests install doubles.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QUuid>

#include <functional>
#include <memory>

#include "pluginsupport_connectinfo.h"

#include <vmxclient/vmxclient_types.h>

class EvtConverterSeam;
class QAction;
class QDialog;
class QLabel;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QWidget;
class ServerViewBase;
class ServerViewManager;
class PluginInfo;
struct PluginMenuSet;
struct PluginBookmarkList;

// The hotkey polling thread (hotkeys subsystem).
class KeyBindingsSeam {
public:
    virtual ~KeyBindingsSeam() = default;
    virtual void start() {}
    // Sets the stop flag and waits for the thread, without a time limit.
    virtual void stopAndWait() {}
};

// Bookmarks (bookmarks and connect dialogs subsystem).
class BookmarksSeam {
public:
    struct Bookmark {
        QUuid uuid;
        QString label;
    };
    virtual ~BookmarksSeam() = default;
    // The bookmarks with the autoconnect switch, in bookmark order.
    virtual QList<Bookmark> getAutoconnectBookmarks() { return {}; }
    virtual void connectBookmark(const Bookmark&, bool /*newTab*/) {}
    virtual void connectToBookmark(const QUuid&, bool /*newTab*/) {}
    // From a hotkey: the view is the tab to connect in unless a new tab is
    // wanted.
    virtual void connectToBookmark(const QUuid& uuid, bool newTab, ServerViewBase* /*view*/) {
        connectToBookmark(uuid, newTab);
    }
    virtual void rebuildMenu() {}
    // The menu's "&Manage Bookmarks" action, which the toolbar may hold too;
    // null when absent.
    virtual QAction* manageBookmarksAction() { return nullptr; }
    // The menu's "&Add to Bookmarks" follows the current tab's connection.
    virtual void setAddToBookmarksEnabled(bool /*enabled*/) {}
    // The modal away-message dialog: true and the message when accepted.
    virtual bool runAwayDialog(QWidget* /*parent*/, QString* /*message*/) { return false; }
    // The bookmark manager window, made hidden on first request (null when
    // absent); it deletes itself when closed.
    virtual QWidget* createBookmarksManager() { return nullptr; }
    virtual void selectBookmark(QWidget* /*manager*/, const QString& /*uuid*/) {}
    // The manager's tree for a plug-in, which frees it; null when absent.
    virtual PluginBookmarkList* getPluginBookmarkList(QWidget* /*manager*/) { return nullptr; }
    // Offers a connection as a new bookmark (source 0 asks nothing, 1 a
    // server link, 2 a plug-in) at the end of the folder with the uuid
    // `folder`, or of the top level when no folder has it; true when the
    // user chose to connect.
    virtual bool offerBookmark(QWidget* /*manager*/, const ConnectInfo& /*info*/, int /*source*/,
                               const QUuid& /*folder*/) {
        return false;
    }
    // Offers the server of a tab as a new bookmark at the end of the top
    // level, without a question.
    virtual void offerServerTab(QWidget* /*manager*/, ServerViewBase* /*view*/) {}
    // Fills a server link's record from a stored bookmark: by the server
    // unique identifier when one is given, else by address, port and (when
    // set) label; false when none matched.
    virtual bool completeFromBookmarks(ConnectInfo& /*info*/, const QString& /*serverUid*/) { return false; }
};

// Identities (identities and contacts subsystem).
class IdentitySeam {
public:
    virtual ~IdentitySeam() = default;
    virtual QStringList getIdentityList() const { return {}; }
    virtual void createDefaultIdentity(const QString& /*nickname*/) {}
    virtual QString getDefaultIdentityName() const { return {}; }
    // An empty name means the default identity.
    virtual QString getNickname(const QString& /*identity*/) const { return {}; }
    // Stores the nickname of that identity; an empty name or one that is
    // not stored means the default identity.
    virtual void setNickname(const QString& /*nickname*/, const QString& /*identity*/) {}
    // An empty name means the default identity.
    virtual QString getPhoneticNickname(const QString& /*identity*/) const { return {}; }
    // Opens the identities window over `parent` (made when none is open)
    // and returns it; it deletes itself when closed. Absent: nothing
    // opens, null.
    virtual QWidget* showIdentityManager(QWidget* /*parent*/) { return nullptr; }
    // Opens the phonetic nickname dialog with `text`; returns the dialog
    // only when this call made it, so the caller connects it once. Absent:
    // null.
    virtual QDialog* showPhoneticNicknameDialog(QWidget* /*parent*/, const QString& /*text*/) { return nullptr; }
};

// The contacts window (identities and contacts subsystem).
class ContactsSeam {
public:
    virtual ~ContactsSeam() = default;
    // Shows the contacts window `existing` (made, without parent, when it is
    // null), raises it and selects the contact holding `uid` (none for an
    // empty one); returns the window. Absent: no window, null.
    virtual QWidget* showContactManager(QWidget* /*existing*/, const QString& /*uid*/) { return nullptr; }
};

// Capture, playback and hotkey profiles (sound setup subsystem).
class ProfileSeam {
public:
    virtual ~ProfileSeam() = default;
    // kind: "Capture", "Playback" or "Hotkeys".
    virtual QString getDefaultProfile(const QString& /*kind*/) const { return {}; }
    virtual bool hasDefaultProfile(const QString& kind) const { return !getDefaultProfile(kind).isEmpty(); }
    // Every profile of the kind; without the sound setup only the default.
    virtual QStringList getProfileNames(const QString& kind) const {
        const QString name = getDefaultProfile(kind);
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    // Creates the kind's profile with its built-in settings and makes it
    // the default.
    virtual void createDefaultProfile(const QString& /*kind*/, const QString& /*name*/) {}
};

// Notification sound packs (notifications subsystem).
class NotificationsSeam {
public:
    virtual ~NotificationsSeam() = default;
    // Whether the notifications service is there (the stand-in: no).
    virtual bool isAvailable() const { return false; }
    // Makes the service now, as the start-up sequence does after the main
    // window (the stand-in: nothing).
    virtual void start() {}
    virtual QString currentSoundPack() const { return {}; }
    // Where the notification's text is shown for a server label; 0: not.
    virtual int getTextLocation(const QString& /*serverLabel*/, int /*notificationID*/) const { return 0; }
    // Notification sounds silenced.
    virtual bool soundsMuted() const { return false; }
    virtual void setSoundsMuted(bool /*muted*/) {}
    // The sound setup's test sounds: plays the pack's sound of the event
    // (0xB007 the test sound) on the handler even when the event is off,
    // with the channel and client names its script speaks; false when
    // nothing played.
    virtual bool playNotification(uint64 /*serverConnectionHandlerID*/, const QString& /*soundPack*/,
                                  int /*notificationID*/, const QString& /*channelName*/,
                                  const QString& /*clientName*/, bool /*force*/) {
        return false;
    }
    // The installed packs (folder names) and a pack's display name.
    virtual QStringList soundPacks() const { return {}; }
    virtual QString soundPackName(const QString& /*folder*/) const { return {}; }
    // False when the pack is not installed.
    virtual bool changeSoundPack(const QString& /*folder*/) { return false; }
    // The sound pack volume (dB) of the profile shown or applied.
    virtual void onPlaybackSoundpackVolumeChanged(float /*decibel*/) {}

    // ---- the options' Notifications page (the stand-in: no packs, nothing
    // plays, nothing kept)
    // What plays while the own output is muted: 0 all, 1 important only, 2 none.
    virtual int notifyWhichSounds() const { return 1; }
    virtual void setNotifyWhichSounds(int /*mode*/) {}
    virtual bool isSoundPackReadOnly(const QString& /*folder*/) const { return false; }
    // Drops every unsaved change of the pack in memory.
    virtual void loadSoundPack(const QString& /*folder*/) {}
    // Writes the given scripts (event id -> script) into the pack's own file
    // unless it is read-only, and stores its enabled events and locations.
    virtual void saveSoundPack(const QString& /*folder*/, const QHash<int, QString>& /*scripts*/) {}
    virtual QString getSoundScript(const QString& /*folder*/, int /*notificationID*/) const { return {}; }
    virtual void setSoundScript(const QString& /*folder*/, int /*notificationID*/, const QString& /*script*/) {}
    // Another pack's script for the event, standing in for an empty one.
    virtual QString readSoundScript(const QString& /*folder*/, int /*notificationID*/) const { return {}; }
    virtual bool isEnabled(const QString& /*folder*/, int /*notificationID*/) const { return false; }
    virtual void setEnabled(const QString& /*folder*/, int /*notificationID*/, bool /*enabled*/) {}
    // The chat tabs of a pack's event text: 1 Server, 2 Channel, 4 Client.
    virtual int getSoundPackTextLocation(const QString& /*folder*/, int /*notificationID*/) const { return 1; }
    virtual void setSoundPackTextLocation(const QString& /*folder*/, int /*notificationID*/, int /*flags*/) {}
    virtual bool isImportant(int /*notificationID*/) const { return false; }
    virtual void addImportant(int /*notificationID*/) {}
    virtual void removeImportant(int /*notificationID*/) {}
    virtual void saveImportantSounds() {}
    // The talking-while-muted hint may show again.
    virtual void resetWarnWhenMutedShown() {}
};

// 3D sound (notifications, 3D sound and audio tools subsystem).
class Sound3DSeam {
public:
    virtual ~Sound3DSeam() = default;
    virtual void set3DSoundEnabled(bool /*enabled*/) {}
    virtual void toggle3DSound() {}
    // The window starts to close: the 3D editor no longer asks about
    // unsaved layouts.
    virtual void setQuitting() {}
    // The window is destroyed.
    virtual void destroy() {}
};

// The tool bar's master volume (same subsystem); absent: disabled.
class MasterVolumeSeam {
public:
    virtual ~MasterVolumeSeam() = default;
    // The slider widget for the tool bar, asked for once (the tool bar's
    // rebuilds keep it); null: the slot stays an empty widget.
    virtual QWidget* makeToolBarWidget(QToolBar* /*toolBar*/) { return nullptr; }
    // Ties the tool bar's volume slider to the window; a moved slider is
    // reported with the voice volume and the sound pack.
    virtual void connectToMainWindow(QWidget* /*window*/,
                                     std::function<void(float value, const QString& soundPack)> /*sliderMoved*/) {}
    virtual bool isEnabled() const { return false; }
    // Enables the slider for the current tab's playback profile (or
    // disables it without one) and shows that profile's value.
    virtual void updateFromCurrentServer() {}
    virtual void increaseVolume() {}
    virtual void decreaseVolume() {}
    // A playback profile's voice volume (dB) applied on the Playback page.
    virtual void onPlaybackSliderValueChanged(float /*decibel*/, const QString& /*profile*/) {}
    // Called with (dB, profile) whenever the user moves the slider, while
    // `receiver` lives.
    virtual void addMainSliderListener(QObject* /*receiver*/,
                                       std::function<void(float decibel, const QString& profile)> /*listener*/) {}
};

// Voice recording of a connection (same subsystem).
class RecorderSeam {
public:
    virtual ~RecorderSeam() = default;
    virtual bool isRecording(uint64 /*serverConnectionHandlerID*/) const { return false; }
    virtual void startVoiceRecording(uint64 /*serverConnectionHandlerID*/, const QString& /*path*/) {}
    virtual void stopVoiceRecording(uint64 /*serverConnectionHandlerID*/) {}
};

// Whispering and whisper receiving (whisper lists subsystem).
class WhisperSeam {
public:
    virtual ~WhisperSeam() = default;
    // The whisper lists' manager and the received whispers' manager: made
    // at the window's WHISPER stage, ended (which stores what they hold)
    // with the 3D sound manager in its teardown, after the library. Both
    // are children of the window given.
    virtual void createManagers(QObject* /*mainWindow*/) {}
    virtual void destroyManagers() {}
    virtual bool isWhispering(uint64 /*serverConnectionHandlerID*/) const { return false; }
    virtual void startWhisperList(uint64 /*serverConnectionHandlerID*/, const QUuid& /*list*/) {}
    virtual void startWhisperReply(uint64 /*serverConnectionHandlerID*/, const QString& /*clientUid*/) {}
    // A null uuid stops whatever whisper runs.
    virtual void stopWhisper(uint64 /*serverConnectionHandlerID*/, const QUuid& /*list*/) {}
    virtual QString lastWhispererUid(uint64 /*serverConnectionHandlerID*/) const { return {}; }
    // 2: incoming whispers blocked.
    virtual int allowWhisperMode() const { return 0; }
    // Reports a real change to the listener with the new and the old mode.
    virtual void setAllowWhisperMode(int /*mode*/) {}
    virtual void setModeChangedListener(std::function<void(int newMode, int oldMode)> /*listener*/) {}
    // A whisper arrived on that connection.
    virtual void setWhisperReceivedListener(std::function<void(uint64 serverConnectionHandlerID)> /*listener*/) {}
    // Further listeners of real mode changes (the options' Whisper page
    // follows changes made elsewhere); the id removes one again.
    virtual int addModeChangedObserver(std::function<void(int newMode, int oldMode)> /*observer*/) { return 0; }
    virtual void removeModeChangedObserver(int /*id*/) {}
    // The received-whispers settings beside the allow mode; the stand-in
    // answers the stored defaults and keeps nothing.
    virtual bool playNotifySound() const { return true; }
    virtual void setPlayNotifySound(bool /*on*/) {}
    virtual bool autoShowHistory() const { return true; }
    virtual void setAutoShowHistory(bool /*on*/) {}
    // Minutes, at least 1.
    virtual int removeHistoryClientDelay() const { return 5; }
    virtual void setRemoveHistoryClientDelay(int /*minutes*/) {}
    // Writes the four values to table "WhisperReceive".
    virtual void saveSettings() {}
    // The single whisper lists dialog, made on first use, brought forward.
    virtual void showWhisperDialog() {}
    // The main window is closing: the dialog then closes without asking.
    virtual void setApplicationClosing() {}
    // The whisper history window of that connection, made on first use.
    virtual void showWhisperHistory(uint64 /*serverConnectionHandlerID*/) {}
};

// The avatar downloads each connection runs (tool windows subsystem).
class AvatarSeam {
public:
    virtual ~AvatarSeam() = default;
    // A download without a transfer record failed with that status: true
    // when it was one of the connection's avatar downloads (then handled).
    virtual bool downloadFailed(uint64 /*serverConnectionHandlerID*/, anyID /*transferID*/, unsigned int /*status*/) {
        return false;
    }
};

// File transfers of the interface (file transfer UI subsystem).
class TransfersSeam {
public:
    struct Record {
        uint64 serverConnectionHandlerID = 0;
        uint64 channelID = 0;
        QString path;
        bool queued = false;
    };
    virtual ~TransfersSeam() = default;
    // False when the transfer has no record.
    virtual bool findTransfer(anyID /*transferID*/, Record* /*record*/) const { return false; }
    virtual void storeStatus(anyID /*transferID*/, unsigned int /*status*/) {}
    virtual void setDone(anyID /*transferID*/, const QString& /*errorText*/) {}
    virtual void setStopped(anyID /*transferID*/) {}
    virtual void clearStoppedAndQueued(anyID /*transferID*/) {}
    // The start's step after the notifications service: the UI transfer
    // manager is made, once the application and the main window exist (it
    // connects its chat lines, counts and end of all transfers to the
    // window itself).
    virtual void start() {}
    // The window is built: the batches' manager and its tray messages
    // reach it from now on. detach: the window goes.
    virtual void attachMainWindow(QObject* /*window*/) {}
    virtual void detachMainWindow() {}
    // The File Transfers window, made on the first call (the window owns
    // it); null without the transfer subsystem.
    virtual QWidget* makeTransferView() { return nullptr; }

    // ---- slot counts and speed limits, shown and set by the Downloads
    // page. Counts are 0 to 10 with a sum of at most 10; limits in KiB/s,
    // 0 unlimited. The transfer manager keeps the values consistent and
    // reports every adjustment its setters make to the listeners. The
    // stand-in answers the stored values and its setters change nothing.
    virtual int simultaneousDownloads() const;
    virtual int simultaneousUploads() const;
    virtual qint64 downloadSpeedLimit() const;
    virtual qint64 uploadSpeedLimit() const;
    virtual void setSimultaneousDownloads(int /*count*/) {}
    virtual void setSimultaneousUploads(int /*count*/) {}
    virtual void setDownloadSpeedLimit(qint64 /*kibPerSecond*/) {}
    virtual void setUploadSpeedLimit(qint64 /*kibPerSecond*/) {}
    enum class TransferValue { Slots, SpeedLimit };
    // What changed and whether it is the download value.
    using ChangeListener = std::function<void(TransferValue what, bool download)>;
    // The id removes the listener again.
    virtual int addChangeListener(ChangeListener /*listener*/) { return 0; }
    virtual void removeChangeListener(int /*id*/) {}

    // ---- the quit. The transfers of unfinished batches, uploads and
    // downloads together (0: the quit does not ask); closing the open
    // existing-file questions (their batches wait for the quit's answer);
    // the Save answer's marks and its store for the next login; and the
    // stop of every batch that Yes and Save end with, which also clears
    // the waiting marks.
    virtual int activeTransferCount() const { return 0; }
    virtual void closeOpenQuestions() {}
    // No to the quit: the questions it closed are asked again.
    virtual void quitRefused() {}
    virtual void markWaitingForUser() {}
    virtual void saveForResume() {}
    virtual void stopAll() {}
};

// The update and news check and the client log (tool windows subsystem).
class UpdaterSeam {
public:
    virtual ~UpdaterSeam() = default;
    // An update check is running (one at a time in the process).
    virtual bool exists() const { return false; }
    // Without an updater there is nothing to find: done at once.
    virtual void checkForUpdate(QWidget* /*parent*/, bool /*automatic*/, bool /*news*/, std::function<void()> done) {
        if (done) done();
    }
    // The notice that a connected server is older than the latest server
    // release; parent: the window it is shown over.
    virtual void showServerVersionNotice(uint64 /*serverConnectionHandlerID*/, QWidget* /*parent*/) {}
};

// The tool windows of the Help and Tools menus (tool windows subsystem).
// Absent: nothing opens and there are no news pages.
class ToolWindowsSeam {
public:
    virtual ~ToolWindowsSeam() = default;
    virtual void showAbout(QWidget* /*window*/) {}
    virtual void showChangeLog(QWidget* /*window*/) {}
    virtual void showNewsBrowser() {}
    // The installed news pages are newer than the ones shown last.
    virtual bool isNewNewsVersion() const { return false; }
    virtual void showServerList(QWidget* /*window*/) {}
    // "Collected URLs": shows `window`, making it first when null (no
    // parent, deleted when closed); the window shown, null when none.
    virtual QWidget* showUrlCatcher(QWidget* /*window*/) { return nullptr; }
    // At exit: the URL catcher keeps (or drops) its collection and goes.
    virtual void destroyUrlCatcher() {}
    // The server log window of a tab: raised when it is open (null), else
    // made and returned, so the caller connects its signals to it once.
    virtual QWidget* showServerLog(ServerViewBase* /*view*/) { return nullptr; }
    // "Plugins": the one dialog, made with that parent when none is open;
    // it has the signal pluginChanged(). Null when there is no dialog.
    virtual QDialog* showPluginDialog(QWidget* /*parent*/) { return nullptr; }
    // The host switched a plug-in on (every attempt) or off.
    virtual void notifyPluginStateChanged(PluginInfo* /*plugin*/, bool /*activated*/) {}
    // The client log window, made when none is open, brought to the front.
    virtual void showClientLog() {}
    // The in-game overlay's monitor, made with the window and gone with it.
    // The overlay action starts the installed overlay, else its installer.
    virtual void createOverlayMonitor() {}
    virtual void destroyOverlayMonitor() {}
    virtual bool isOverlayInstalled() const { return false; }
    virtual void startOverlay() {}
    virtual void installOverlay() {}
};

// The administration windows of a tab that the Connections and Tools menus
// open (administration dialogs subsystem). Absent: nothing opens.
class AdminWindowsSeam {
public:
    virtual ~AdminWindowsSeam() = default;
    virtual void showBanList(ServerViewBase* /*view*/) {}
    virtual void showClientDatabase(ServerViewBase* /*view*/) {}
    virtual void showComplaints(ServerViewBase* /*view*/) {}
    virtual void showPrivilegeKeys(ServerViewBase* /*view*/) {}
    virtual void showServerQueryLogin(ServerViewBase* /*view*/) {}
    virtual void showInvitation(ServerViewBase* /*view*/) {}
    virtual void showChannelGroupsOfClient(ServerViewBase* /*view*/) {}
};

// One line of the client log, texts from UTF-8.
struct ClientLogEntry {
    QString message;
    QString channel;
    QString time;
    QString completeText;
    int level = 0;
    quint64 logID = 0;
};

class ClientLogSeam {
public:
    virtual ~ClientLogSeam() = default;
    // Adds a line from whichever thread logged; nothing while the client log
    // data does not exist.
    virtual void append(const ClientLogEntry& /*entry*/) {}
    // Every appended log entry with its level, from whichever thread logged.
    // Replacing the listener (the window clears it at teardown) returns only
    // once no call of the old one runs any more.
    virtual void setNewMessageListener(std::function<void(int level)> /*listener*/) {}
    // The window's start registers the client log data as the process's
    // one, the window's last teardown step ends that (records handed over
    // afterwards are dropped), after the library.
    virtual void begin() {}
    virtual void end() {}
};

// Server images fetched by URL (file transfer UI and remote icons
// subsystem): the hoster button's picture of a connection.
class RemoteImageSeam {
public:
    virtual ~RemoteImageSeam() = default;
    virtual void setHosterGfxListener(std::function<void(uint64 serverConnectionHandlerID, const QString& path)>) {}
    // The local file of an image address when it is there already; else
    // the fetch starts and the listener hears of it. Empty: none yet.
    virtual QString requestHosterImage(uint64 /*serverConnectionHandlerID*/, const QString& /*url*/) { return {}; }
};

// The style-sheet helper window (tool windows subsystem).
class StyleSheetHelperSeam {
public:
    virtual ~StyleSheetHelperSeam() = default;
    virtual bool isActive() const { return false; }
    virtual void open(QWidget* /*widget*/, const QString& /*target*/, QWidget* /*window*/) {}
    virtual void destroy() {}
};

// The chat tabs below the server tabs (chat subsystem). Absent: no chat
// tab, so Return in the chat line does nothing.
class ChatTabsSeam {
public:
    // One chat tab: mode 1 private (target: the client), 2 channel (target:
    // the channel), 3 server, 4 none.
    struct Tab {
        uint64 serverConnectionHandlerID = 0;
        int mode = 4;
        uint64 targetID = 0;
        QString name;
        bool cutOff = false;  // its connection or chat partner is gone
    };
    virtual ~ChatTabsSeam() = default;
    virtual bool currentTab(Tab* /*tab*/) const { return false; }
    // Finds the tab by handler, mode and target.
    virtual bool findTab(uint64 /*serverConnectionHandlerID*/, int /*mode*/, uint64 /*targetID*/) const {
        return false;
    }
    virtual int count() const { return 0; }
    virtual void appendHtml(uint64 /*serverConnectionHandlerID*/, int /*mode*/, uint64 /*targetID*/,
                            const QString& /*html*/) {}
    // The current tab's pending input becomes its newest history entry.
    virtual void addCurrentInputToHistory() {}
    virtual void clearCurrentTab() {}
    virtual void closeCurrentTab() {}
    // The current tab's pending input (BBCode).
    virtual void setCurrentInputText(const QString& /*bbcode*/) {}
    virtual QString currentInputText() const { return {}; }
    // 0 older, 1 newer entry of the current tab's history.
    virtual QString historyEntry(int /*direction*/) { return {}; }
    virtual void reloadChatStyles(const QString& /*styleName*/) {}
    // The icon pack's emoticons: codes and their image files, pairwise.
    virtual void setEmoticons(const QStringList& /*codes*/, const QStringList& /*images*/) {}
    // One step of the search bar over the chat tabs.
    virtual void findText(const QString& /*text*/, QTextDocument::FindFlags /*flags*/, bool /*sameText*/,
                          bool /*allTabs*/, bool& found) {
        found = false;
    }
    // The chat subsystem's tab widget, built once with the window as
    // parent; null: the window keeps its plain stand-in.
    virtual QTabWidget* createTabWidget(QWidget* /*window*/) { return nullptr; }
    // The server tabs the chat area follows, once the window made them.
    virtual void setServerViews(ServerViewManager* /*views*/) {}
    // The window's "ignore chat typing" switch, for the tab widget's own
    // changes of the chat input.
    virtual void setIgnoreTypingHook(std::function<void(bool)> /*hook*/) {}

    // ---- chat input ----
    // What the chat input reads of the window; the status-bar parts are
    // asked for when needed (they are built after the chat area).
    struct InputWindow {
        std::function<QStatusBar*()> statusBar;
        std::function<QWidget*()> charCountDisplay;
        std::function<QLabel*()> charCountLabel;
        // The window's "ignore chat typing" switch.
        std::function<void(bool)> setIgnoreTyping;
        // The current server tab's connection and status; false without one.
        std::function<bool(uint64*, int*)> currentServerView;
    };
    // The chat subsystem's chat input, built once after the tab widget: a
    // text edit with the signals returnPressed(), cursorPressed(int) and the
    // slot onServerStatusChanged(uint64,int); its cursor position already
    // reaches the tab widget. Null: the window keeps its plain line.
    virtual QTextEdit* createChatInput(QWidget* /*window*/, InputWindow /*services*/) { return nullptr; }
    // The input's popup format bar; null without a chat input.
    virtual QWidget* createTextFormatBar(QWidget* /*window*/) { return nullptr; }
    // The emoticon popup (signal emoticonClicked(QString)); the lists are
    // index-aligned. Null: no popup.
    virtual QWidget* createEmoticonsPopup(QWidget* /*window*/, const QStringList& /*fileNames*/,
                                          const QStringList& /*codes*/) {
        return nullptr;
    }
    // The input's text as BBCode (plain text when it holds no markup).
    virtual QString chatInputBBCode() const { return {}; }
    virtual void setChatInputHtml(const QString& /*html*/) {}
    virtual void setChatInputCursorPosition(int /*position*/) {}
    // At the cursor, replacing the help text.
    virtual void insertChatInputText(const QString& /*text*/) {}
    virtual void clearChatInput() {}
    // The saved input cursor position of the current chat tab; -1 without.
    virtual int currentInputCursorPosition() const { return -1; }
};

// The offline-message inboxes (chat subsystem). Absent: nothing opens.
class OfflineMessagesSeam {
public:
    virtual ~OfflineMessagesSeam() = default;
    // Opens or brings forward the inbox of that connection (0: the current tab's).
    virtual void showOfflineMessages(ServerViewManager* /*tabs*/, uint64 /*serverConnectionHandlerID*/) {}
};

// Stored away presets (options subsystem).
class StatusModelSeam {
public:
    virtual ~StatusModelSeam() = default;
    virtual QStringList awayPresets() const { return {}; }
    virtual QString awayPresetMessage(const QString& /*name*/) const { return {}; }
};

// Process-wide permission editor switches (permission editor subsystem).
class PermissionsSeam {
public:
    virtual ~PermissionsSeam() = default;
    // The permission name table goes with the plug-ins in the window's
    // teardown (it is built again on its next use).
    virtual void releaseNames() {}
    virtual bool advancedPermissions() const { return m_advancedPermissions; }
    // The editor's own switch; until it exists only the value is kept.
    virtual void setAdvancedPermissions(bool on) { m_advancedPermissions = on; }
    // The permissions window of the tab's connection on a page (0 server
    // groups, 1 clients, 2 channels, 3 channel groups, 4 clients in
    // channels). Absent: nothing opens.
    virtual void showPermissionsWindow(ServerViewBase* /*view*/, int /*tab*/) {}

private:
    bool m_advancedPermissions = false;
};

// The options window (options subsystem). Absent: nothing opens.
class OptionsSeam {
public:
    virtual ~OptionsSeam() = default;
    // The options window with all its pages, `window` its parent; it
    // deletes itself when closed. `hotkeysPage` receives its Hotkeys page
    // (null when it has none). Null: no options window.
    virtual QDialog* createOptionsDialog(QWidget* /*window*/, QWidget** /*hotkeysPage*/) { return nullptr; }
    // Makes the page with that object name current.
    virtual void showPage(QDialog* /*dialog*/, const QString& /*objectName*/) {}
};

// The plug-in host's menu registry as the window reads it. The default
// reads the running host.
class PluginMenuSource {
public:
    virtual ~PluginMenuSource() = default;
    virtual bool hasHost() const;
    virtual QHash<QString, PluginMenuSet> menuRegistry() const;
    // False when no plug-in has that registered id.
    virtual bool findPlugin(const QString& registeredID, QString* name) const;
    virtual bool isMenuItemEnabled(const QString& registeredID, int menuItemID) const;
    // Loading and unloading every plug-in, and the host's menu rebuild.
    virtual void loadAllPlugins();
    virtual void unloadAllPlugins();
    virtual void rebuildPluginMenus();
};

// The set the window takes its services from. Whatever is left null when
// the window is built gets its stand-in.
struct MainWindowSeams {
    std::shared_ptr<EvtConverterSeam> evtConverter;
    std::shared_ptr<KeyBindingsSeam> keyBindings;
    std::shared_ptr<BookmarksSeam> bookmarks;
    std::shared_ptr<IdentitySeam> identities;
    std::shared_ptr<ContactsSeam> contacts;
    std::shared_ptr<ProfileSeam> profiles;
    std::shared_ptr<NotificationsSeam> notifications;
    std::shared_ptr<StatusModelSeam> statusModel;
    std::shared_ptr<PermissionsSeam> permissions;
    std::shared_ptr<OptionsSeam> options;
    std::shared_ptr<PluginMenuSource> plugins;
    std::shared_ptr<Sound3DSeam> sound3D;
    std::shared_ptr<MasterVolumeSeam> masterVolume;
    std::shared_ptr<RecorderSeam> recorder;
    std::shared_ptr<WhisperSeam> whispers;
    std::shared_ptr<StyleSheetHelperSeam> styleSheetHelper;
    std::shared_ptr<ChatTabsSeam> chatTabs;
    std::shared_ptr<OfflineMessagesSeam> offlineMessages;  // may stay null
    std::shared_ptr<UpdaterSeam> updater;
    std::shared_ptr<ToolWindowsSeam> toolWindows;
    std::shared_ptr<AdminWindowsSeam> adminWindows;
    std::shared_ptr<TransfersSeam> transfers;
    std::shared_ptr<ClientLogSeam> clientLog;
    std::shared_ptr<RemoteImageSeam> remoteImages;
    std::shared_ptr<AvatarSeam> avatars;
    // A modal one-line question; false when cancelled.
    std::function<bool(QWidget* parent, const QString& title, const QString& label, QString* text)> askText;
    // A save-file dialog (the recording's file); "" when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& file, const QString& filter)>
        saveFileDialog;
    // Builds the server tab widget with the window as parent.
    std::function<ServerViewManager*(QWidget* window)> makeServerViewManager;
    // A warning box (start-up's missing icon pack); tests record instead.
    std::function<void(QWidget* parent, const QString& text)> warningBox;
    // The quit's question about running transfers, given their number:
    // 0 Yes (quit), 1 No (stay), 2 Save (keep them for the next login,
    // then quit). Null: the warning box; tests answer instead.
    std::function<int(QWidget* parent, int activeTransfers)> askQuitWithTransfers;
    // The setup wizard (sound setup subsystem), built with the window as
    // parent; it deletes itself when it closes. Null: there is none.
    std::function<QDialog*(QWidget* window, bool firstStart)> makeSetupWizard;
    // Opens the public server list window (tool windows subsystem); null:
    // nothing opens.
    std::function<void(QWidget* window)> showWebServerList;
    // Whether the tool-bar customisation placed a stored layout (bookmarks
    // and connect dialogs subsystem); false: the default layout is used.
    std::function<bool(QWidget* window, QWidget* toolBar)> placeStoredToolBarLayout;

    // The process's set; a field left empty gets its stand-in.
    static MainWindowSeams& current();
    void fillStandIns();
};
