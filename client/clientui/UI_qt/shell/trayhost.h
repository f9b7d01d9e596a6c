#pragma once
// What the tray icon needs of the main window. The main window implements
// it; tests put a double here.

#include <QIcon>
#include <QtGlobal>

class QObject;

class TrayHost {
public:
    virtual ~TrayHost() = default;
    // The main window as QObject: the tray icon's parent and the sender of
    // showTrayMessage(QString,QString) when it has that signal.
    virtual QObject* hostObject() = 0;
    // The current server tab's icon, else the program icon.
    virtual QIcon currentWindowIcon() const = 0;
    // The handler id of the current server tab, 0 without one.
    virtual quint64 currentServerConnectionHandlerID() const = 0;
    virtual bool isWindowVisible() const = 0;
    virtual void bringToTop(bool stayOnTop) = 0;
    virtual void hideToTray(bool fromMinimize) = 0;
    virtual void quit() = 0;
};
