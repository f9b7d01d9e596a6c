#pragma once
// What the toolbar tests share: a name for each item the main window's
// toolbar shows, and the window's seams with the stored layout in charge.

#include <QAction>
#include <QWidgetAction>

#include "customizetoolbar.h"
#include "shell/seams/mainwindowseams.h"

// "|" for a separator, the object name of a placed widget, else the action's
// text up to its first line end (the subscribe toggle's text carries its
// current mode on a second line).
inline QString toolbarEntryName(QAction* action) {
    if (action->isSeparator()) return QStringLiteral("|");
    if (auto* wrapper = qobject_cast<QWidgetAction*>(action))
        if (wrapper->defaultWidget() != nullptr) return wrapper->defaultWidget()->objectName();
    return action->text().section(QLatin1Char('\n'), 0, 0);
}

inline void useStoredToolbarLayout() {
    MainWindowSeams& seams = MainWindowSeams::current();
    seams = MainWindowSeams();
    seams.warningBox = [](QWidget*, const QString&) {};
    CustomizeToolbar::installInto(seams);
    CustomizeToolbar::setServerViewTableSource({});
}
