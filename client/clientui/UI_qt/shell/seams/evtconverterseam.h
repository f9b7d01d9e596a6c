#pragma once
// The library event bridge as the main window starts it. The bridge
// subsystem installs the real one; the stand-in initialises the client
// library itself with the window's nine callbacks in their slots, so the
// window works before the bridge exists.
//
// The library lives once per process: the first window starts it, a later
// window finds it running, and it is shut down once, by whoever started it,
// when the process ends (as its application object goes) - never by a
// window's destructor, or a second window of the same process would be left
// without a library.

#include <vmxclient/vmxclient.h>

#include <QString>

struct MainWindowLibraryCallbacks {
    decltype(EventCallbackTable::onUserLoggingMessageEvent) onUserLoggingMessageEvent = nullptr;
    decltype(ExtraEventCallbackTable::onFileTransferStatusEvent) onFileTransferStatusEvent = nullptr;
    decltype(EventCallbackTable::onSoundDeviceListChangedEvent) onSoundDeviceListChangedEvent = nullptr;
    decltype(EventCallbackTable::onEditPlaybackVoiceDataEvent) onEditPlaybackVoiceDataEvent = nullptr;
    decltype(EventCallbackTable::onEditPostProcessVoiceDataEvent) onEditPostProcessVoiceDataEvent = nullptr;
    decltype(EventCallbackTable::onEditMixedPlaybackVoiceDataEvent) onEditMixedPlaybackVoiceDataEvent = nullptr;
    decltype(EventCallbackTable::onCustom3dRolloffCalculationClientEvent) onCustom3dRolloffCalculationClientEvent =
        nullptr;
    decltype(EventCallbackTable::onCustom3dRolloffCalculationWaveEvent) onCustom3dRolloffCalculationWaveEvent =
        nullptr;
    decltype(EventCallbackTable::onEditCapturedVoiceDataEvent) onEditCapturedVoiceDataEvent = nullptr;
};

class EvtConverterSeam {
public:
    virtual ~EvtConverterSeam() = default;
    // Initialises the client library; the log file goes to logFolder.
    virtual void create(const MainWindowLibraryCallbacks& callbacks, const QString& logFolder) = 0;
    // Destroys the client library, then the bridge.
    virtual void destroy() = 0;

    // The window's call: creates unless this seam already did and has not
    // shut down since, so a later window finds the library running.
    void start(const MainWindowLibraryCallbacks& callbacks, const QString& logFolder);
    // Whoever started the library at exit: destroys what start created;
    // nothing when it created nothing or shut down already.
    void shutDown();
    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
};

// Started by a window before the bridge exists; it shuts the library down
// itself as the application object goes (or when it goes first).
class StandInEvtConverter : public EvtConverterSeam {
public:
    ~StandInEvtConverter() override;

    void create(const MainWindowLibraryCallbacks& callbacks, const QString& logFolder) override;
    void destroy() override;

    // The library's log types: its file always, user logging only with a
    // callback to receive it.
    static unsigned int logTypes(const MainWindowLibraryCallbacks& callbacks);
    unsigned int lastInitResult() const { return m_initResult; }

private:
    EventCallbackTable m_events{};
    ExtraEventCallbackTable m_extra{};
    bool m_initialised = false;
    unsigned int m_initResult = 0;
};
