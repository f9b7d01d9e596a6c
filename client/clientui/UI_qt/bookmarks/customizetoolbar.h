#pragma once
// The "Customize Toolbar" window and the stored toolbar layout it edits.
//
// Stored layout: "CustomizedToolbar"/"Selected", toolbar item ids as decimal
// text joined by "\n", "-1" for an empty toolbar, absent for the default
// list. Toolbar item id: bits 24-31 kind (0 separator, 1 tool button,
// 3 action), 16-23 category, 0-15 a number that makes it unique.
//
// The window shows the available entries by category on the left and the
// toolbar's entries on the right; every change is stored at once and the
// main window rebuilds its toolbar, so the effect shows while it is open.

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include "widgets/improvedwidget.h"

class CustomizeToolbarTreeProxyModel;
class MainWindow;
class QObject;
class QStandardItem;
class QStandardItemModel;
class QToolBar;
class QToolButton;
class QWidget;
struct MainWindowSeams;

namespace Ui {
class CustomizeToolbar;
}

class CustomizeToolbar : public ImprovedWidget {
    Q_OBJECT

public:
    using ActionTable = QHash<quint32, QObject*>;

    // Roles of the entries and categories (column 0 of both models).
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int CategoryRole = Qt::UserRole + 2;
    static constexpr int CategoryNumberRole = Qt::UserRole + 3;

    // ---- the stored layout
    static QString categoryName(quint32 id);
    // The stored list, or the default list; never empty.
    static QStringList loadSelection();
    static QStringList defaultSelection();
    // The main window's table with the current tab's entries over it. Id 0
    // (the separator) is always present.
    static ActionTable collectActions(const ActionTable& mainWindowTable, const ActionTable& serverViewTable);
    static ActionTable collectActions(QWidget* mainWindow);
    // Fills `toolBar` from the stored list; false only for an empty list.
    static bool populateToolbar(const ActionTable& table, QToolBar* toolBar);

    // The current server tab's table; none until the server view registers
    // its actions.
    using ServerViewTableSource = std::function<ActionTable(QWidget* mainWindow)>;
    static void setServerViewTableSource(ServerViewTableSource source);
    // Makes the main window build its toolbar from the stored list and open
    // this window from its "Customize Toolbar" action.
    static void installInto(MainWindowSeams& seams);

    static quint32 kindOf(quint32 id) { return id >> 24; }
    static quint32 categoryOf(quint32 id) { return (id >> 16) & 0xff; }

    // ---- the window
    static void showCustomizeToolbar(MainWindow* mainWindow);
    static CustomizeToolbar* instance() { return m_instance; }

    CustomizeToolbar(MainWindow* mainWindow, QWidget* parent);
    ~CustomizeToolbar() override;

    QStandardItemModel* availableModel() const { return m_availableModel; }
    QStandardItemModel* selectedModel() const { return m_selectedModel; }
    CustomizeToolbarTreeProxyModel* proxy() const { return m_proxy; }

signals:
    void closed(bool);

public slots:
    void onLeftToRightAction();
    void onRightToLeftAction();
    void onItemDropped();
    void onPushItemDown();
    void onPushItemUp();
    void onItemSelected();
    void onResetToDefault();
    void onDelayedClose();
    void onFiltering(const QString& text);

private:
    void saveSelection(bool reset);
    void fillModels();
    QStandardItem* categoryItem(const QString& category);
    QStandardItem* entryFor(quint32 id, QObject* object) const;
    void moveSelected(int delta);
    void rebuildToolbar();

    static CustomizeToolbar* m_instance;

    QPointer<MainWindow> m_mainWindow;
    QStandardItemModel* m_availableModel = nullptr;
    QStandardItemModel* m_selectedModel = nullptr;
    CustomizeToolbarTreeProxyModel* m_proxy = nullptr;
    std::unique_ptr<Ui::CustomizeToolbar> m_ui;
};
