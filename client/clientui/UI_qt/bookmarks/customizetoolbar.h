#pragma once
// The main toolbar's contents as the user arranged them: which toolbar item
// ids, in which order ("CustomizedToolbar"/"Selected", ids as decimal text
// joined by "\n", "-1" for an empty toolbar, absent for the default list),
// and how that list fills the toolbar from the action tables of the main
// window and the current server tab.
//
// Toolbar item id: bits 24-31 kind (0 separator, 1 tool button, 3 action),
// 16-23 category, 0-15 a number that makes it unique.

#include <QHash>
#include <QStringList>

#include <functional>

class QObject;
class QToolBar;
class QWidget;
struct MainWindowSeams;

class CustomizeToolbar {
public:
    using ActionTable = QHash<quint32, QObject*>;

    static QString categoryName(quint32 id);
    // The stored list, or the default list; never empty.
    static QStringList loadSelection();
    static QStringList defaultSelection();
    // The main window's table with the current tab's entries over it. Id 0
    // (the separator) is always present.
    static ActionTable collectActions(const ActionTable& mainWindowTable, const ActionTable& serverViewTable);
    // Fills `toolBar` from the stored list; false only for an empty list.
    static bool populateToolbar(const ActionTable& table, QToolBar* toolBar);

    // The current server tab's table; none until the server view registers
    // its actions.
    using ServerViewTableSource = std::function<ActionTable(QWidget* mainWindow)>;
    static void setServerViewTableSource(ServerViewTableSource source);
    // Makes the main window build its toolbar from the stored list.
    static void installInto(MainWindowSeams& seams);

    static quint32 kindOf(quint32 id) { return id >> 24; }
    static quint32 categoryOf(quint32 id) { return (id >> 16) & 0xff; }
};
