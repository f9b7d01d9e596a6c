#pragma once
// The main window's trips to the tray, as one process-wide sender: the main
// window connects its own toTray()/fromTray() signals to these, and every
// separate window that follows it into the tray listens here.

#include <QObject>

class MainWindowTrayRelay : public QObject {
    Q_OBJECT

public:
    static MainWindowTrayRelay* instance();

signals:
    void toTray();
    void fromTray();

private:
    MainWindowTrayRelay() = default;
};
