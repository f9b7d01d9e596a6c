#pragma once
// The modal dialog in which the user makes one hotkey or changes one: the
// keys (recorded through the key recorder), press or release, and the
// action picked from a tree of every action with its targets (profiles,
// bookmarks, channels, whisper lists, sound packs, plug-ins). Adding hands
// each new hotkey back as new records through `addHotkey`; editing changes
// the given records in place and hands back only a newly made release
// partner. UI thread.

#include <QDialog>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

#include "ui_hotkeydialog.h"

class Action;
class Event;
class HotkeysTreeDelegate;
class HotkeysTreeProxyModel;
class QAction;
class QButtonGroup;
class QPushButton;
class QShortcut;
class QStandardItem;
class QStandardItemModel;

class HotkeyDialog : public QDialog, public Ui::HotkeyDialog {
    Q_OBJECT

public:
    // The caller keeps both records, which must not be null.
    HotkeyDialog(QWidget* parent, Event* event, Action* action, bool editing);
    ~HotkeyDialog() override;

    // Lookups of the action catalogue under the dialog's name.
    static bool isAdvancedAction(int group, const QString& mode);
    static QString groupDisplayName(int group, QString& translated);
    static QString actionDisplayName(int group, const QString& mode);
    // The profile the user works on: the Hotkeys page's selected one, else
    // the default hotkey profile.
    static QString currentHotkeyProfile();
    // The best row so far for the edited `action`, given one more row.
    static QStandardItem* matchItem(QStandardItem* row, QStandardItem* best, const Action& action);

    // Where the filter field's text takes effect and rows expand.
    static constexpr int kFilterMinLength = 3;

    // Read by tests and the page.
    QStandardItemModel* model() const { return m_model; }
    HotkeysTreeProxyModel* proxy() const { return m_proxy; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    const QStringList& keyIdentifiers() const { return m_keyIdentifiers; }
    const QStringList& keyNames() const { return m_keyNames; }
    const QStringList& excludedEventIds() const { return m_excludedEventIds; }
    QString partnerEventId() const { return m_partnerEventId; }
    QPersistentModelIndex boldLeaf() const { return m_boldLeaf; }
    // The source row found for the edited action while the tree was built.
    QStandardItem* matchedItem() const { return m_matchedItem; }
    QMenu* makeContextMenu();

signals:
    void addHotkey(Event* event, Action* action);

public slots:
    void accept() override;
    void onKeepOpenCheckBoxChanged(int state);
    void onHotkeyPushButtonClicked();
    void onDoneRecording(const QStringList& keys, const QStringList& keyNames, const QString& text,
                         const QString& devicePath);
    void onClicked(const QModelIndex& index);
    void onDoubleClicked(const QModelIndex& index);
    void onExpandAll();
    void onCollapseAll();
    void onExpandGroup();
    void onCollapseGroup();
    void onExpandDepth1();
    void onExpandDepth2();
    void onExpandDepth3();
    void onFiltering(const QString& text);
    void onFilterFixedString(const QString& text);
    void onClear();
    void onKeyDownReleaseIndexChanged(bool checked);
    void onAdvancedActionsButtonClicked();
    void onDiscardChanged(int state);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // One hotkey OK makes: its direction and the action's mode.
    struct Entry {
        QString direction;
        QString mode;
    };

    void buildTree();
    // The capture profile rows below `parent`, leaves of `code` and `mode`.
    void addCaptureProfileRows(QStandardItem* parent, int code, const QString& mode, bool listForAll,
                               const QList<int>& extraRoles, const QList<QVariant>& extraValues);
    // Registers a leaf row for the edited action's search.
    void leafMade(QStandardItem* row);
    void fillAction(Action& action, const QModelIndex& index, const QString& mode) const;
    void updateOkButton();
    void showDiscardWarning();
    void highlightPath(const QModelIndex& index, bool bold);
    QString noHotkeyText() const;

    Event* m_event;
    Action* m_action;
    QStringList m_keyIdentifiers;
    QStringList m_keyNames;
    QButtonGroup* m_directionGroup = nullptr;
    QStringList m_excludedEventIds;
    QAction* m_expandAllAction = nullptr;
    QAction* m_collapseAllAction = nullptr;
    QAction* m_expandGroupAction = nullptr;
    QAction* m_collapseGroupAction = nullptr;
    QAction* m_expandDepth1Action = nullptr;
    QAction* m_expandDepth2Action = nullptr;
    QAction* m_expandDepth3Action = nullptr;
    bool m_editing = false;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QStandardItemModel* m_model = nullptr;
    QPersistentModelIndex m_contextIndex;
    HotkeysTreeProxyModel* m_proxy = nullptr;
    HotkeysTreeDelegate* m_delegate = nullptr;
    QShortcut* m_findShortcut = nullptr;
    QPersistentModelIndex m_boldLeaf;
    bool m_actionRowChosen = false;
    Event* m_eventCopy = nullptr;
    Action* m_actionCopy = nullptr;
    QString m_partnerEventId;
    QString m_devicePath;
    bool m_discardAvailable = false;
    QStandardItem* m_matchedItem = nullptr;
};
