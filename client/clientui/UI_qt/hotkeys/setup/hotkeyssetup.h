#pragma once
// The "Hotkeys" options page: the stored hotkey profiles on the left, the
// hotkeys of the selected one in a table, buttons to add, remove and edit
// them through the hotkey dialog, and the hotkey system (keyboard, mouse
// and joysticks, or keyboard and mouse only). Every addition, accepted edit
// and removal saves the profile at once and makes every open server tab
// reload its hotkeys; a change of the hotkey system waits for Apply.
// UI thread.

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include "widgets/abstractoptionspage.h"
#include "ui_hotkeyssetup.h"

class Action;
class Event;
class HotkeySet;
class ServerViewManager;

class HotkeysSetup : public AbstractOptionsPage, public Ui::HotkeysSetup {
    Q_OBJECT

public:
    using Pair = QPair<Event*, Action*>;

    // Delay of the old-hotkeys notice after each showing of the page.
    static constexpr int kOldHotkeysNoticeDelayMs = 500;

    HotkeysSetup(QWidget* parent, ServerViewManager* serverViewManager, QWidget* mainWindow);
    ~HotkeysSetup() override;

    ProfileManager* getProfileManager() const { return profileManager; }

    // For the hotkey dialog.
    QString findAutoPartner(const Event* event, const Action* action) const;
    void removeHotkey(const QString& eventIdentifier);
    static QString oppositeMode(const QString& mode);

    // Rows of the table.
    void setHotkeyRow(Event* event, Action* action, int row);
    int setEventCell(Event* event, int row, const QString& text);
    void setActionCell(Action* action, int row, bool isNew, const QString& keys);
    QString shortDescription(const QString& description, const QString& fallback) const;
    static QString quoteProfileNames(const QStringList& names);
    void clearHotkeys();

    const QList<Pair>& hotkeys() const { return m_hotkeys; }
    int hotkeyMode() const { return m_hotkeyMode; }
    bool oldHotkeysNoticeShown() const { return m_oldHotkeysNoticeShown; }

public slots:
    void apply() override;
    void restore() override;
    // Its hotkeys name capture, playback and hotkey profiles: the rename was
    // written into the stored profiles, and the rows show them again. Edits
    // not applied yet stay as they are.
    void reloadAfterProfileRename() override {
        if (!hasChanged()) restore();
    }
    void on_hotkeyAddButton_clicked();
    void on_hotkeyRemoveButton_clicked();
    void onItemRemoved(int row);
    void on_hotkeyEditButton_clicked();
    void onEditItem(int row);
    void on_hotkeyTableWidget_itemSelectionChanged();
    void on_hotkeyTableWidget_cellDoubleClicked(int row, int column);
    static void onCreateProfileWithDefaultSettings(const QString& name);
    void onAddHotkey(Event* event, Action* action);
    void onDeleteProfile(const QString& name);
    void onCheckChanges();
    void onShowFoundOldDeviceButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static bool isAutoPartner(const Pair& candidate, const Pair& pair);
    static int normalisedMode(int mode);
    void reloadTabs();

    QPointer<ServerViewManager> m_pServerViewManager;
    QPointer<QWidget> m_pMainWindow;
    HotkeySet* m_hotkeySet = nullptr;
    QList<Pair> m_hotkeys;
    QSet<QString> m_pendingRemoval;
    int m_hotkeyMode = 2;
    bool m_oldHotkeysNoticeShown = false;
};
