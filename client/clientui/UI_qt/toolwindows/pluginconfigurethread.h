#pragma once
// Runs a plug-in's own configuration on a thread of its own, for plug-ins
// that ask for it. The plug-in gets the dialog's native window handle and no
// parent widget: widgets belong to the UI thread. The thread holds its own
// reference to the plug-in's library, so the code it runs stays mapped even
// when the host lets go of the plug-in (at quit, the library simply stays
// loaded); while it runs, the dialog refuses to unload that plug-in.

#include <QString>
#include <QThread>

class PluginInfo;

class PluginConfigureThread : public QThread {
    Q_OBJECT

public:
    // Takes the reference to the plug-in's library and the configure entry
    // now, on the UI thread; deletes itself on the UI thread once finished.
    PluginConfigureThread(PluginInfo* plugin, void* nativeHandle);
    ~PluginConfigureThread() override;

    // A configure thread of the plug-in file at this path has not ended yet.
    static bool isRunningFor(const QString& pluginFilePath);
    static bool anyRunning();

protected:
    void run() override;

private:
    using Configure = void (*)(void* handle, void* qParentWidget);
    Configure m_configure = nullptr;
    void* m_nativeHandle = nullptr;
    void* m_libraryReference = nullptr;
    QString m_filePath;
};
