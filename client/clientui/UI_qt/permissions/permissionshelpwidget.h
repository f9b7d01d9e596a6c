#pragma once
// A small tool window per connection that explains a permission (its short
// description and long explanation) and searches every permission of the
// server by name or description. The permission tree opens it, tells it
// the current permission and jumps to a search result the user selects.

#include <QHash>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <vmxclient/vmxclient_types.h>

class PermissionsManager;
class QListWidgetItem;
namespace Ui {
class PermissionsHelpWidget;
}

class PermissionsHelpWidget : public QWidget {
    Q_OBJECT
public:
    // Shows (creating on first use) the pane of the manager's connection,
    // activated with the search field focused. A new pane is a child of
    // `opener`. Its selectPermission reaches the onSelectPermission(QString)
    // slot of the opener that asked for it last, when that has one.
    static PermissionsHelpWidget* showPermissionsHelpWidget(const PermissionsManager* manager, QWidget* opener);
    // The open pane of that manager's connection, or null.
    static PermissionsHelpWidget* instance(const PermissionsManager* manager);

    PermissionsHelpWidget(const PermissionsManager* manager, QWidget* parent);
    ~PermissionsHelpWidget() override;

    void showPermissionInfo(const QString& name);
    QSize sizeHint() const override;
    Ui::PermissionsHelpWidget* form() const { return m_ui.get(); }

signals:
    void selectPermission(const QString& name);

private slots:
    void onSearch();
    void on_searchResultsListWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void onSearchResultsContextMenu(const QPoint& pos);
    void onSelectPermissionContextMenuAction();
    void onCopyPermissionsName();

private:
    void adjustKeepingWidth();

    static QHash<uint64, PermissionsHelpWidget*> m_instances;
    std::unique_ptr<Ui::PermissionsHelpWidget> m_ui;
    uint64 m_scHandlerID = 0;
    bool m_inAdjust = false;
    // The opener that hears selectPermission.
    QPointer<QWidget> m_selectionReceiver;
    // Name to (short, long) description, in name order.
    QMap<QString, QPair<QString, QString>> m_permissions;
};
