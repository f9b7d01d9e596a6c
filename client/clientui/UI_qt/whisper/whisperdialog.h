#pragma once
// The one editor window of the whisper lists. It edits a private deep copy
// of WhisperManager's lists and hands the whole copy back on OK or Apply;
// the hotkeys it records are written to the hotkey profiles at once. The
// Apply button's enabled state is the window's only modified flag. At most
// one instance; it deletes itself when closed.

#include <QHash>
#include <QModelIndex>
#include <QPair>
#include <QSet>
#include <QStandardItemModel>
#include <QStringList>
#include <QUuid>

#include "ui_whisperdialog.h"
#include "whisper/whispermanager.h"
#include "widgets/improvedwidget.h"

class Action;
class QAbstractButton;
class QDropEvent;
class ServerView;
class TreeItem;
class ViewFilterProxy;

namespace servertabs {
class ServerViewManager;
}

class WhisperDialog : public ImprovedWidget, private Ui::WhisperDialog {
    Q_OBJECT

public:
    // Item data roles of the list rows, the entry rows and the quick-access items.
    enum Role {
        ListNameRole = Qt::UserRole,       // 32: entry rows: the list's name
        TargetNameRole = Qt::UserRole + 1, // 33: the stored target name
        UuidRole = Qt::UserRole + 2,       // 34: list uuid text / target unique id
        TypeRole = Qt::UserRole + 3,       // 35: list type / entry type / quick-access kind
        IdRole = Qt::UserRole + 4,         // 36: quick-access id (handler id)
        IndexRole = Qt::UserRole + 5,      // 37: list index, the sort role
    };
    // Quick-access kinds (role 35) and view modes.
    enum QuickAccess { ViewAll = 32, ContactsKind = 33, ClientsKind = 34, ChannelsKind = 35, ServerKind = 36 };

    static void showWhisperDialog();
    static void setApplicationClosing();
    static WhisperDialog* instance() { return s_instance; }

    ~WhisperDialog() override;

    // The group whisper types and target modes, by value (the position):
    // each a text and its untranslated source text.
    using TextTable = QList<QPair<QString, QString>>;
    static const TextTable s_groupWhisperTypes;
    static const TextTable s_groupWhisperTargetModes;

public slots:
    void onAddWhisperList(const QString& name);
    void onAddWhisperList();
    void onDelWhisperList();
    void onRenameWhisperList();
    void onChangedWhisperList(const QModelIndex& index);
    void onButtonBoxClicked(QAbstractButton* button);
    void onRemoveItem();
    void onHotkeyPushButtonClicked();
    void onDoneRecording(const QStringList& keys, const QStringList& keyNames, const QString& text,
                         const QString& device);
    void onAddWhisperlistHotkey();
    void onDoneRecordingWhisperlistHotkey(const QStringList& keys, const QStringList& keyNames, const QString& text,
                                          const QString& device);
    void onReload();
    void onComboBoxIndexChanged(int index);
    void onFiltering(const QString& text);
    void onClearSearch();
    void onCustomContextMenuRequested(const QPoint& pos);
    void onDoubleClicked(const QModelIndex& index);
    void onExpanded(const QModelIndex& index);
    void onCollapsed(const QModelIndex& index);
    void onToggleWhisperType(int index);
    void onComboBoxServerChanged(int index);
    void onComboBoxGroupChanged(int index);
    void onComboBoxWhisperTypeChange(int index);
    void onUpdatePredefines();
    void onDropEvent(QDropEvent* event);
    void setHistoryButtonText();
    void onHistoryHotkeyPushButtonClicked();
    void onDoneHistoryButtonRecording(const QStringList& keys, const QStringList& keyNames, const QString& text,
                                      const QString& device);
    void onLinkActivated(const QString& link);
    void onShowFoundOldDeviceButtons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    explicit WhisperDialog(QWidget* parent = nullptr);
    friend class TstWhisperDialog;
    friend class TstWhisperMainWindow;

    // ---- lists (whisperdialog.cpp)
    QPushButton* applyButton() const;
    void setModified() const;
    void selectRow(int row);
    void updateProfileLabel(const QUuid& uuid);
    void apply();
    void finish();
    static void reloadHotkeysEverywhere();
    // The main window's server tabs; null without a main window (tests
    // install one through the hotkey windows' locator).
    static servertabs::ServerViewManager* serverTabs();
    QString emptyListHint() const;

    // ---- targets (whisperdialog_targets.cpp)
    void setUpQuickAccess();
    void updateQuickAccess();
    void addServerSections(ServerView* view, QStandardItem* serverItem);
    QList<QStandardItem*> entryRow(int type, const QString& listName, const QString& shown,
                                   const QString& stored, const QString& uid) const;
    void addEntry(const QUuid& list, int type, const QString& listName, const QString& shown,
                  const QString& stored, const QString& uid, int row);
    void addSubChannels(const TreeItem* item, const QUuid& list, const QString& serverUid,
                        const QString& listName);
    bool isDuplicateEntry(const QList<QStandardItem*>& row) const;
    static QIcon targetIcon(int type);
    static QString channelPath(const TreeItem* item);
    WhisperList* recordFor(const QUuid& list, const QString& name, int index, bool assertPresent);

    // ---- groups (whisperdialog_groups.cpp)
    void setUpGroupControls();
    void setGroupWhisperControls(const WhisperList* list);
    void showListGroup(const WhisperList* list);
    void fillChannelGroups(const QString& serverUid);
    void fillServerGroups(const QString& serverUid);
    void fillGroups(const QString& serverUid, bool channelGroups);
    static bool groupSettingsDiffer(const WhisperList& a, const WhisperList& b);

    // ---- hotkeys (whisperdialog_hotkeys.cpp)
    void setHotkeyButtonText(const QUuid& uuid);
    void writeWhisperListHotkeys();
    static void removeWhisperListHotkeys(const QString& uuid);
    static void setHotkeyDevice(Action* action, const QString& device);
    // The profiles to work on: all candidates, or the one chosen in the
    // profile question (empty list: the question was cancelled).
    QStringList chooseProfiles(const QStringList& candidates, bool deleting);

    static WhisperDialog* s_instance;
    WhisperLists m_whisperList;
    QStandardItemModel* m_whisperListModel = nullptr;
    QStandardItemModel* m_entriesModel = nullptr;
    QHash<QUuid, QString> m_newListNames;
    QStringList m_hotkeyCleanupLists;
    bool m_applicationClosing = false;
    bool m_updating = false;
    bool m_oldHotkeysMessageShown = false;

    QStandardItemModel* m_quickAccessModel = nullptr;
    ViewFilterProxy* m_quickAccessProxy = nullptr;
    int m_quickAccessView = ViewAll;
    QSet<QPair<int, quint64>> m_expandedItems;

    QHash<QString, QList<QPair<QString, quint64>>> m_channelGroups;
    QHash<QString, QList<QPair<QString, quint64>>> m_serverGroups;
};
