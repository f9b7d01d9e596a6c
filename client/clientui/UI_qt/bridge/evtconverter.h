#pragma once
// The process-wide bridge between the client library and the interface:
// initialises the library with its callback tables, spawns and destroys
// server connection handlers, and keeps one JumpPad per handler whose
// signals carry the library's events to the UI thread.

#include "jumppad.h"

#include <vmxclient/vmxclient.h>

#include <QHash>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <memory>

class EvtConverter {
public:
    // The main window's callbacks, with the library's own signatures.
    using UserLoggingMessageCallback = decltype(EventCallbackTable::onUserLoggingMessageEvent);
    using FileTransferStatusCallback = decltype(ExtraEventCallbackTable::onFileTransferStatusEvent);
    using SoundDeviceListChangedCallback = decltype(EventCallbackTable::onSoundDeviceListChangedEvent);
    using EditPlaybackVoiceDataCallback = decltype(EventCallbackTable::onEditPlaybackVoiceDataEvent);
    using EditPostProcessVoiceDataCallback = decltype(EventCallbackTable::onEditPostProcessVoiceDataEvent);
    using EditMixedPlaybackVoiceDataCallback = decltype(EventCallbackTable::onEditMixedPlaybackVoiceDataEvent);
    using Custom3dRolloffClientCallback = decltype(EventCallbackTable::onCustom3dRolloffCalculationClientEvent);
    using Custom3dRolloffWaveCallback = decltype(EventCallbackTable::onCustom3dRolloffCalculationWaveEvent);
    using EditCapturedVoiceDataCallback = decltype(EventCallbackTable::onEditCapturedVoiceDataEvent);

    struct MainWindowCallbacks {
        UserLoggingMessageCallback onUserLoggingMessageEvent = nullptr;
        FileTransferStatusCallback onFileTransferStatusEvent = nullptr;
        SoundDeviceListChangedCallback onSoundDeviceListChangedEvent = nullptr;
        EditPlaybackVoiceDataCallback onEditPlaybackVoiceDataEvent = nullptr;
        EditPostProcessVoiceDataCallback onEditPostProcessVoiceDataEvent = nullptr;
        EditMixedPlaybackVoiceDataCallback onEditMixedPlaybackVoiceDataEvent = nullptr;
        Custom3dRolloffClientCallback onCustom3dRolloffCalculationClientEvent = nullptr;
        Custom3dRolloffWaveCallback onCustom3dRolloffCalculationWaveEvent = nullptr;
        EditCapturedVoiceDataCallback onEditCapturedVoiceDataEvent = nullptr;
    };

    // The three tables handed to the library.
    struct CallbackTables {
        EventCallbackTable events{};
        ExtraEventCallbackTable extra{};
        PrivateChannelCallbackTable privateChannel{};
    };

    static void create(UserLoggingMessageCallback onUserLoggingMessageEvent,
                       FileTransferStatusCallback onFileTransferStatusEvent,
                       SoundDeviceListChangedCallback onSoundDeviceListChangedEvent,
                       EditPlaybackVoiceDataCallback onEditPlaybackVoiceDataEvent,
                       EditPostProcessVoiceDataCallback onEditPostProcessVoiceDataEvent,
                       EditMixedPlaybackVoiceDataCallback onEditMixedPlaybackVoiceDataEvent,
                       Custom3dRolloffClientCallback onCustom3dRolloffCalculationClientEvent,
                       Custom3dRolloffWaveCallback onCustom3dRolloffCalculationWaveEvent,
                       EditCapturedVoiceDataCallback onEditCapturedVoiceDataEvent, const QString& logFolder);
    static void destroy();

    // UI thread: the JumpPad to connect to, or null.
    static JumpPad* getJumpPad(uint64 scHandlerID);
    static uint64 spawnServerConnectionHandler();
    static void destroyServerConnectionHandler(uint64 scHandlerID);

    // The tables as the constructor fills them: the bridge's callbacks, the
    // main window's in their fixed slots, null elsewhere.
    static CallbackTables buildCallbackTables(const MainWindowCallbacks& mainWindow);
    // Log types for the library: the file always, user logging only with a
    // callback to receive it.
    static unsigned int logTypes(const MainWindowCallbacks& mainWindow);

    // Any thread: the JumpPad of a handler, kept alive while the caller
    // holds it. A JumpPad dropped last off the UI thread is deleted by its
    // own event loop.
    static std::shared_ptr<JumpPad> lockJumpPad(uint64 scHandlerID);

private:
    EvtConverter(const MainWindowCallbacks& mainWindow, const QString& logFolder);
    // One INFO line naming the sound modes the library's backends offer.
    static void logSoundModes(const QByteArray& folder);

    friend EvtConverter* getEvtConverter();

    QHash<uint64, std::shared_ptr<JumpPad>> m_scHandlerIDJumpPadMapping;
    QRecursiveMutex m_mutex;

    static std::atomic<EvtConverter*> m_pEvtConverter;
};

EvtConverter* getEvtConverter();
