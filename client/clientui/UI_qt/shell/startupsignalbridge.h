#pragma once
// SIGTERM and SIGINT (how a desktop session ends its programs at logout)
// end the program in order: the handler only writes a byte into a pipe, and
// the event loop reads it and runs the quit that asks nothing, so
// aboutToQuit runs.
#include <QObject>

#include <functional>

class QSocketNotifier;

class StartupSignalBridge : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; `quit` runs on the UI thread once per signal.
    explicit StartupSignalBridge(std::function<void()> quit, QObject* parent = nullptr);
    // Restores the default handlers.
    ~StartupSignalBridge() override;

    bool isInstalled() const { return m_notifier != nullptr; }

private:
    void onSignalByte();

    std::function<void()> m_quit;
    QSocketNotifier* m_notifier = nullptr;
};
