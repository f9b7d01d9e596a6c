#pragma once
// The library's sound services and the adapters that join them: the capture
// manager, the playback manager and the sound device manager, which reaches
// the other two and the library only through its own small interfaces.
//
// Lifetime: built with the library object, after the handlers' transport.
// Before the handlers go, closeDevicesOf() takes each one out of every sound
// service, so no backend stream, playback pass or capture period still works
// for a handler that is being destroyed. The destructor then stops the
// threads before what they use is freed: the backends' streams (with the
// sound device manager), the playback thread (with the playback manager), and
// the capture thread last.

#include <cstdint>
#include <memory>
#include <string>

#include "client/clientlib/include/vmxclient/vmxclient_callbacks.h"

class CaptureManager;
class PlaybackManager;
class SoundDeviceManager;
class ServerConnectionHandler;

class SoundWiring {
public:
    // `events` is the library's own copy of the caller's table and must
    // outlive this object; `programFolder` holds the "soundbackends" folder.
    SoundWiring(const EventCallbackTable* events, const std::string& programFolder);
    ~SoundWiring();
    SoundWiring(const SoundWiring&) = delete;
    SoundWiring& operator=(const SoundWiring&) = delete;

    PlaybackManager* playbackManager() const { return m_playbackManager.get(); }
    SoundDeviceManager* soundDeviceManager() const { return m_soundDeviceManager.get(); }
    CaptureManager* captureManager() const { return m_captureManager.get(); }

    // Closes the capture and playback device of one connection.
    static void closeDevicesOf(ServerConnectionHandler& handler);

    // The capture side of one connection, for the public functions. Without
    // a capture device: 0x0904, and 0x0900 for the preprocessor values.
    uint32_t getCurrentCaptureMode(ServerConnectionHandler& handler, std::string& mode);
    uint32_t getCurrentCaptureDeviceName(ServerConnectionHandler& handler, std::string& name, bool& isDefault);
    // 0x0003 when the connection already captures.
    uint32_t activateCaptureDevice(ServerConnectionHandler& handler);
    uint32_t getPreProcessorInfoValueFloat(ServerConnectionHandler& handler, const std::string& ident, float& value);
    uint32_t getPreProcessorConfigValue(ServerConnectionHandler& handler, const std::string& ident,
                                        std::string& value);
    // Switching "echo_canceling" pairs the capture device with the playback
    // device of the same sound mode, or removes the pairing.
    uint32_t setPreProcessorConfigValue(ServerConnectionHandler& handler, const std::string& ident,
                                        const std::string& value);
    uint32_t getEncodeConfigValue(ServerConnectionHandler& handler, const std::string& ident, std::string& value);

    class PlaybackAdapter;
    class CaptureAdapter;
    class LibraryAdapter;

private:
    // Pairs the connection's capture device with its playback device for the
    // echo canceller (echo on), or removes the pairing (echo off).
    void pairEchoDevices(ServerConnectionHandler& handler, bool echoOn);

    std::unique_ptr<CaptureManager> m_captureManager;
    std::unique_ptr<PlaybackManager> m_playbackManager;
    std::unique_ptr<PlaybackAdapter> m_playbackAdapter;
    std::unique_ptr<CaptureAdapter> m_captureAdapter;
    std::unique_ptr<LibraryAdapter> m_libraryAdapter;
    std::unique_ptr<SoundDeviceManager> m_soundDeviceManager;
};
