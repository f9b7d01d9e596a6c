/*
 * Loads one backend library, looks up its functions by name and carries calls both ways between it
 * and the owner. The constructor does the loading, so an object can exist with nothing loaded
 * behind it; isUsable tells the difference. Device calls go out through the resolved function
 * pointers, and their results come back through logResult, which reports a failure and hands the
 * number on unchanged. Calls from the backend arrive at the static cb functions, which recover the
 * object from the context pointer and give the owner strings held in per-thread storage. On the
 * way down the backend is finalized before its library is closed.
 */
#include "client/clientlib/sound/devices/soundbackendinterface.h"

#include <dlfcn.h>

#include <cstring>

#include "client/clientlib/sound/devices/soundlog.h"

namespace {
const std::string kChannel = "SoundBckndIntf";
}

// Does not throw or return a status when loading fails: the reason goes to the log, and the caller
// has to ask isLoaded or isUsable afterwards.
SoundBackendInterface::SoundBackendInterface(const std::string& libraryPath, SoundBackendNotifyInterface* owner)
    : m_Owner(owner), m_Name(libraryPath) {
    // The C callbacks have no object of their own. This pointer comes back as their first
    // argument, and each one casts it to reach m_Info and m_Owner.
    m_Callbacks.context = this;
    m_Callbacks.onDeviceEvent = &SoundBackendInterface::cbDeviceEvent;
    m_Callbacks.onPlaybackData = &SoundBackendInterface::cbPlayback;
    m_Callbacks.onCaptureData = &SoundBackendInterface::cbCapture;
    m_Callbacks.onLogMessage = &SoundBackendInterface::cbLog;
    loadLibrary();
}

SoundBackendInterface::~SoundBackendInterface() { unload(); }

// RTLD_NOW binds every function the library needs at once, so an unresolved one fails here and not
// in the middle of an audio call. RTLD_LOCAL keeps its symbols out of the global scope, so several
// backends can export the same vmxsoundbackend names.
void SoundBackendInterface::loadLibrary() {
    // The UTF-8 path goes to dlopen as it is: file names here are byte
    // strings, so there is no conversion to a local encoding that could fail
    // and nothing for a "could not convert" line to report.
    m_Library = dlopen(m_Name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_Library) {
        // The dynamic loader gives its reason as text, not as an error number.
        const char* why = dlerror();
        // dlerror clears its state when read, so its text is fetched once into a variable; a
        // second call would give null. A null is replaced by the empty text because appending a
        // null pointer to a string is undefined.
        soundlog::write(std::string("Load Library failed with errorno ") + (why ? why : ""), soundlog::INFO,
                        kChannel);
        return;
    }
    bool complete = true;
    // Looks up one symbol and stores it with the type of the slot passed in. After the first
    // failure the remaining calls return at once, so the log names only the first missing symbol:
    // without the third name, for instance, the first two slots are filled and the fourth is not
    // even tried.
    auto resolve = [&](auto& slot, const char* symbol) {
        if (!complete) return;
        dlerror();
        void* address = dlsym(m_Library, symbol);
        if (!address) {
            soundlog::write(std::string("Could not load \"") + symbol + "\" from backend dynamic library",
                            soundlog::ERROR, kChannel);
            complete = false;
            return;
        }
        // slot is a reference, so decltype gives a reference type; it is stripped to make the cast
        // target the plain function pointer type.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
    };
    resolve(m_isSupported, "vmxsoundbackend_isSupported");
    resolve(m_getInfo, "vmxsoundbackend_getInfo");
    resolve(m_lockDSP, "vmxsoundbackend_lockDSP");
    resolve(m_unlockDSP, "vmxsoundbackend_unlockDSP");
    resolve(m_initialize, "vmxsoundbackend_initialize");
    resolve(m_finalize, "vmxsoundbackend_finalize");
    resolve(m_enumDevices, "vmxsoundbackend_enumDevices");
    resolve(m_getDefaultDevice, "vmxsoundbackend_getDefaultDevice");
    resolve(m_getErrorString, "vmxsoundbackend_getErrorString");
    resolve(m_openDevice, "vmxsoundbackend_openDevice");
    resolve(m_closeDevice, "vmxsoundbackend_closeDevice");
    resolve(m_startDevice, "vmxsoundbackend_startDevice");
    resolve(m_stopDevice, "vmxsoundbackend_stopDevice");
    resolve(m_associateAECDevice, "vmxsoundbackend_associateAECDevice");
    resolve(m_waitForClosedDevices, "vmxsoundbackend_waitForClosedDevices");
    // All or nothing: one missing function closes the library again. m_Loaded stays false and
    // m_Info null, so isUsable answers false.
    if (!complete) {
        dlclose(m_Library);
        m_Library = nullptr;
        return;
    }
    // The version is only known from this record, so it has to be fetched before any version test.
    // A library with another version still counts as loaded, and its name and priority can be
    // read, but isUsable rejects it.
    m_Info = m_getInfo();
    m_Loaded = true;
    // Asked only when the version matches. The answer decides nothing but the log line; m_Loaded
    // stays true either way.
    if (m_Info && m_Info->version == VMXSOUNDBACKEND_VERSION && m_isSupported() != 0)
        soundlog::write(m_Name + " reports no support", soundlog::DEBUG, kChannel);
}

// Without an info record this gives the empty text; the three getters below fall back to 0 or
// false in the same way.
std::string SoundBackendInterface::name() const {
    return (m_Info && m_Info->name) ? std::string(m_Info->name) : std::string();
}
int32_t SoundBackendInterface::priority() const { return m_Info ? m_Info->priority : 0; }
bool SoundBackendInterface::hasDefaultDeviceEntry() const { return m_Info && m_Info->hasDefaultDeviceEntry; }
bool SoundBackendInterface::acceptsUnlistedDevices() const { return m_Info && m_Info->acceptsUnlistedDevices; }

// Zero is success. For other values the text is asked of the backend itself, and text starts as
// null so that a backend that leaves it alone yields an empty message.
int32_t SoundBackendInterface::logResult(int32_t result) {
    if (result != 0) {
        const char* text = nullptr;
        m_getErrorString(result, &text);
        soundlog::write(m_Name + " error: " + (text ? text : ""), soundlog::ERROR, kChannel);
    }
    return result;
}

// Returns false without logging when the library is not usable. Otherwise the backend fills in
// m_Handle, which the later calls pass back to it. It gets the address of a member of this object,
// so that table stays valid as long as the object does.
bool SoundBackendInterface::initialize() {
    if (!isUsable()) return false;
    return logResult(m_initialize(&m_Handle, &m_Callbacks)) == 0;
}

// Called by the backend for a device during enumDevices; user is the list given there, so the cast
// must match the type passed in that call.
void SoundBackendInterface::onDeviceEnumerated(const SoundBackendDeviceRecord* record, void* user) {
    if (!record || !user) return;
    auto* list = static_cast<std::list<SoundDeviceEntry>*>(user);
    SoundDeviceEntry entry;
    // The lengths come from the library, so they are capped at the field size before the bytes are
    // read. The explicit length also means that the text needs no terminating zero.
    entry.displayName.assign(record->name, std::min<size_t>(record->nameLength, VMXSOUNDBACKEND_MAX_NAME_BYTES));
    entry.deviceId.assign(record->id, std::min<size_t>(record->idLength, VMXSOUNDBACKEND_MAX_ID_BYTES));
    list->push_back(std::move(entry));
}

// The list is emptied first, so a failure never leaves entries from an earlier call, though it may
// leave those delivered before the error. The function pointer is not tested, so the library must
// have loaded.
int32_t SoundBackendInterface::enumDevices(uint32_t mode, std::list<SoundDeviceEntry>& devices) {
    devices.clear();
    return logResult(m_enumDevices(m_Handle, mode, &SoundBackendInterface::onDeviceEnumerated, &devices));
}

// On failure entry keeps what the caller had in it.
int32_t SoundBackendInterface::getDefaultDevice(uint32_t mode, SoundDeviceEntry& entry) {
    SoundBackendDeviceRecord record;
    // Zeroed lengths make any text that the backend does not fill in come out empty instead of
    // being read from stack garbage.
    std::memset(&record, 0, sizeof(record));
    int32_t result = logResult(m_getDefaultDevice(m_Handle, mode, &record));
    if (result == 0) {
        entry.displayName.assign(record.name, std::min<size_t>(record.nameLength, VMXSOUNDBACKEND_MAX_NAME_BYTES));
        entry.deviceId.assign(record.id, std::min<size_t>(record.idLength, VMXSOUNDBACKEND_MAX_ID_BYTES));
    }
    return result;
}

// The format arguments are references passed on as pointers, so the backend can see the caller's
// values and overwrite them; read them again after the call.
int32_t SoundBackendInterface::openDevice(uint32_t mode, const std::string& deviceId, uint32_t context,
                                          uint32_t& channels, uint32_t& bitsPerSample, uint32_t& sampleRate,
                                          uint32_t& speakerMask) {
    return logResult(m_openDevice(m_Handle, mode, deviceId.c_str(), context, &channels, &bitsPerSample, &sampleRate,
                                  &speakerMask));
}

int32_t SoundBackendInterface::closeDevice(uint32_t mode, const std::string& deviceId, uint32_t context) {
    return logResult(m_closeDevice(m_Handle, mode, deviceId.c_str(), context));
}

int32_t SoundBackendInterface::startDevice(uint32_t mode, const std::string& deviceId, uint32_t context) {
    return logResult(m_startDevice(m_Handle, mode, deviceId.c_str(), context));
}

int32_t SoundBackendInterface::stopDevice(uint32_t mode, const std::string& deviceId, uint32_t context) {
    return logResult(m_stopDevice(m_Handle, mode, deviceId.c_str(), context));
}

// An empty playback ID is sent as a null pointer, not as an empty string, so the backend can tell
// that no playback device was named.
int32_t SoundBackendInterface::associateAECDevice(const std::string& captureId, const std::string& playbackId,
                                                  uint32_t captureContext, uint32_t& channels,
                                                  uint32_t& bitsPerSample, uint32_t& sampleRate,
                                                  uint32_t& echoContext) {
    return logResult(m_associateAECDevice(m_Handle, captureId.c_str(), playbackId.empty() ? nullptr : playbackId.c_str(),
                                          captureContext, &channels, &bitsPerSample, &sampleRate, &echoContext));
}

void SoundBackendInterface::lockDSP() {
    if (m_lockDSP) m_lockDSP(m_Handle);
}
void SoundBackendInterface::unlockDSP() {
    if (m_unlockDSP) m_unlockDSP(m_Handle);
}
void SoundBackendInterface::waitForClosedDevices() {
    if (m_waitForClosedDevices) m_waitForClosedDevices(m_Handle);
}

// The handle is cleared after use, so a second call, such as the one unload makes, does nothing.
void SoundBackendInterface::finalize() {
    if (m_Handle) {
        m_finalize(m_Handle);
        m_Handle = nullptr;
    }
}

// The order matters: m_finalize is code inside the library, so it must run while the library is
// still mapped.
void SoundBackendInterface::unload() {
    finalize();
    if (m_Library) {
        dlclose(m_Library);
        m_Library = nullptr;
    }
    m_Loaded = false;
    m_Info = nullptr;
    // After this libraryPath returns the empty text; a caller that still needs the path must copy
    // it first.
    m_Name.clear();
}

namespace {
// The texts of one callback, kept per backend thread: assigning into them
// reuses their storage, so forwarding allocates only the first time a thread
// brings a longer text than before, never once per call. No lock either: the
// backend calls from its audio and notification threads at any time.
struct CallbackTexts {
    std::string name;
    std::string first;   // the device ID, or the log line's text
    std::string second;  // the log line's message
};

// One set per kind of callback, so that two kinds never share theirs, even
// if a backend ever made one inside the other (a log line from inside a
// data callback, say).
enum CallbackKind { kPlaybackTexts, kCaptureTexts, kDeviceEventTexts, kLogTexts };

// Fills this thread's texts for one kind and returns a reference to them. Null pointers become
// empty texts. The reference holds only until the next callback of the same kind on the same
// thread, so an owner that wants to keep a text must copy it.
template <CallbackKind Kind>
CallbackTexts& callbackTexts(const SoundBackendInfo* info, const char* first, const char* second = nullptr) {
    // Each Kind is a separate instantiation with its own variable, which gives one set per kind
    // and thread. Backend objects calling on the same thread share it, so the name is assigned
    // anew on every call.
    thread_local CallbackTexts texts;
    texts.name.assign(info && info->name ? info->name : "");
    texts.first.assign(first ? first : "");
    texts.second.assign(second ? second : "");
    return texts;
}
}  // namespace

void SoundBackendInterface::cbDeviceEvent(void* context, uint32_t event, const char* deviceId, int32_t value) {
    auto* self = static_cast<SoundBackendInterface*>(context);
    const CallbackTexts& texts = callbackTexts<kDeviceEventTexts>(self->m_Info, deviceId);
    self->m_Owner->onDeviceEvent(texts.name, event, texts.first, value);
}

// The owner works directly on the backend's block, and its return value goes back to the backend
// unchanged. This runs on the backend's thread, so time spent in the owner delays that thread.
uint32_t SoundBackendInterface::cbPlayback(void* context, const char* deviceId, SoundDataBlock* block) {
    auto* self = static_cast<SoundBackendInterface*>(context);
    const CallbackTexts& texts = callbackTexts<kPlaybackTexts>(self->m_Info, deviceId);
    return self->m_Owner->onPlaybackData(texts.name, texts.first, block);
}

// Both blocks are handed on as bare pointers without a null test or a copy; the owner has to check
// them itself.
void SoundBackendInterface::cbCapture(void* context, const char* deviceId, const SoundDataBlock* captured,
                                      const SoundDataBlock* echo) {
    auto* self = static_cast<SoundBackendInterface*>(context);
    const CallbackTexts& texts = callbackTexts<kCaptureTexts>(self->m_Info, deviceId);
    self->m_Owner->onCaptureData(texts.name, texts.first, captured, echo);
}

void SoundBackendInterface::cbLog(void* context, const char* text, const char* message, int32_t level) {
    auto* self = static_cast<SoundBackendInterface*>(context);
    // a null text is passed on as the empty text
    const CallbackTexts& texts = callbackTexts<kLogTexts>(self->m_Info, text, message);
    self->m_Owner->onBackendLogMessage(texts.name, texts.first, texts.second, level);
}
