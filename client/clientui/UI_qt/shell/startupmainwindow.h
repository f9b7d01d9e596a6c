#pragma once
// The window the program shows until the full main window is linked in: a
// plain main window with the status bar's server status, that opens server
// links through the library in one connection of its own. It initialises
// the client library (the full main window's event bridge does that later).
#include <QMainWindow>

#include "shell/serverstatussource.h"
#include "shell/vmxapplication.h"

class QLabel;
class QTimer;
class ServerStatusWidget;

class StartupMainWindow : public QMainWindow, public MainWindowHost {
    Q_OBJECT

public:
    explicit StartupMainWindow(QWidget* parent = nullptr);
    ~StartupMainWindow() override;

    // MainWindowHost
    QWidget* widget() override { return this; }
    bool readyForRequests() const override { return true; }
    void connectWithInfo(const ConnectInfo& info, bool fillDefaultProfiles) override;
    void connectToBookmark(const QString& bookmarkId) override;
    void bringToTop() override;
    void quit() override;

    ServerStatusWidget* serverStatusWidget() const { return m_status; }

private:
    class Tabs;
    void pollStatus();

    Tabs* m_tabs;
    ServerStatusWidget* m_status;
    QLabel* m_text;
    QTimer* m_poll;
    bool m_libraryStarted = false;
};
