#pragma once
// The library event bridge as the main window starts and stops it. The
// bridge subsystem installs the real one; the stand-in initialises the
// client library itself with the window's nine callbacks in their slots and
// destroys it again, so the window works before the bridge exists.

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
};

class StandInEvtConverter : public EvtConverterSeam {
public:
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
