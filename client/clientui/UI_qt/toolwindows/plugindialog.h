#pragma once
// "Plugins": every plug-in the host found in the plugins folder and every
// file that failed to load, the selected one's details, switching plug-ins
// on and off, reloading one or all, and a plug-in's own configuration. At
// most one is open; it is not modal and deletes itself when closed. The
// on/off choices live in settings group "Plugins", which the host reads
// when it scans the folder.

#include <QDialog>
#include <QMap>
#include <QString>

#include "ui_plugindialog.h"

class PluginInfo;
class QAction;
class QListWidgetItem;
class QMenu;

class PluginDialog : public QDialog, public Ui::PluginDialog {
    Q_OBJECT

public:
    // Item roles from Qt::UserRole.
    enum Role {
        VersionRole = Qt::UserRole,
        AuthorRole,
        DescriptionRole,
        ApiVersionRole,
        PluginIDRole,
        KeywordRole,
        UsableRole,
        ConfigureOfferRole,
        FailedRole,
        FailureTextRole,
    };

    // Creates the dialog with that parent when none is open, shows and
    // activates it.
    static PluginDialog* showPluginDialog(QWidget* parent);
    // The open dialog, null when none.
    static PluginDialog* instance();
    // The host switched a plug-in on (every attempt, successful or not) or
    // off; an open dialog follows with the row's check box.
    static void notifyPluginStateChanged(PluginInfo* plugin, bool activated);
    // Plug-in ID -> switched on, one entry per key of group "Plugins".
    static QMap<QString, bool> readPluginStates();

    // The address behind "Get more plugins".
    static const char* const kAddonsUrl;
    // How long after a double-click opened a configuration the next check
    // change is undone: a double-click on the check box area also toggles.
    static constexpr int kBlockAfterConfigureMs = 1000;

    bool isBlockedAfterConfigure() const { return m_blockAfterConfigure; }
    QAction* reloadAction() const { return m_reloadAction; }
    QAction* settingsAction() const { return m_settingsAction; }

    ~PluginDialog() override;

signals:
    void pluginChanged();

public slots:
    void on_pluginsListWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_pluginsListWidget_itemDoubleClicked(QListWidgetItem* item);
    void onResetBlockAfterConfigure();
    void onItemChanged(QListWidgetItem* item);
    void onListContextMenu(const QPoint& point);
    void onContextReload();
    void onContextSettings(QListWidgetItem* item);
    void onContextSettings();
    void on_pluginsReloadAllButton_clicked();

private:
    explicit PluginDialog(QWidget* parent);

    void fillPluginList();
    PluginInfo* pluginForItem(QListWidgetItem* item) const;
    void savePluginStates();
    void updateContextActions(QListWidgetItem* item);
    void updateConfigureButton(QListWidgetItem* item);
    // A configure thread of the plug-in still runs: says so and is true.
    bool refuseWhileConfiguring(PluginInfo* plugin);
    void warn(const QString& text);

    QMenu* m_contextMenu = nullptr;
    QAction* m_reloadAction = nullptr;
    QAction* m_settingsAction = nullptr;
    bool m_itemChangesBlocked = false;
    bool m_blockAfterConfigure = false;
    bool m_reloadAllRunning = false;

    static PluginDialog* s_instance;
};
