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

    // The capture mode of one connection, for the public function. Without
    // a capture device: 0x0904.
    uint32_t getCurrentCaptureMode(ServerConnectionHandler& handler, std::string& mode);

    class PlaybackAdapter;
    class CaptureAdapter;
    class LibraryAdapter;

private:
    std::unique_ptr<CaptureManager> m_captureManager;
    std::unique_ptr<PlaybackManager> m_playbackManager;
    std::unique_ptr<PlaybackAdapter> m_playbackAdapter;
    std::unique_ptr<CaptureAdapter> m_captureAdapter;
    std::unique_ptr<LibraryAdapter> m_libraryAdapter;
    std::unique_ptr<SoundDeviceManager> m_soundDeviceManager;
};
