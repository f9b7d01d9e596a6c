/*
 * Keeps a table of audio devices, grouped by mode name and device ID, and connects the sound
 * backend libraries with the managers that play and capture for server connections. Loading gives
 * each accepted backend a mode under its own name; opening a device reserves a context number,
 * opens the backend stream, checks its format and hands it to the device's record, and starting
 * follows once the table lock is released. Audio callbacks copy shared pointers from the record
 * under a shared lock and work after releasing it. Device events take the backends' DSP locks
 * before m_Lock, change the table, and run queued notifications last, with those locks released.
 */
#include "client/clientlib/sound/devices/sounddevicemanager.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "client/clientlib/sound/devices/sounddeviceconstants.h"
#include "client/clientlib/sound/devices/soundlog.h"

namespace {
const std::string kChannel = "SoundDevManager";

// Used for log text only; a value other than MODE_CAPTURE reads as playback.
const char* directionName(int playOrCap) { return playOrCap == SoundDeviceManager::MODE_CAPTURE ? "capture" : "playback"; }

// Gives a speaker mask with exactly as many bits set as there are channels, so the result passes
// the bit count check in openDevice: 0x33 has four bits, 0x63f has eight. Counts without an entry,
// such as 3 or 5, give 0, which openDevice takes as "no default" and refuses the device.
uint32_t defaultMaskForChannels(uint32_t channels) {
    switch (channels) {
        case 1: return 0x40000000u;
        case 2: return 0x3u;
        case 4: return 0x33u;
        case 6: return 0x3fu;
        case 8: return 0x63fu;
        default: return 0;
    }
}

// Both stream kinds pass this test before a converter is made for them: device streams in
// openDevice and echo streams in associateEchoDevice.
bool isSupportedWidth(uint32_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Only these exact rates pass; 11025, for example, is turned down. Zero is in the list, so
// registerCustomDevice also accepts a rate of 0 for either direction.
bool isAllowedCustomRate(uint32_t rate) {
    switch (rate) {
        case 0: case 8000: case 16000: case 22050: case 32000: case 44100: case 48000: case 88200: case 96000:
        case 192000:
            return true;
        default:
            return false;
    }
}

// Keeps front left and front right, the first two channels of the layout.
class FrontPairChannelConverter : public CaptureChannelConverter {
public:
    // Samples are 16 bit on both sides, so the converter changes only the channel count, for
    // example from 6 to 2.
    explicit FrontPairChannelConverter(uint32_t channels)
        : m_Converter(SoundBufferConverter::create(16, int32_t(channels), 16, 2)) {}
    // If no converter could be created for the channel count, the output buffer keeps the content
    // it had before the call.
    void convert(const int16_t* input, int16_t* output, int32_t frames) override {
        if (m_Converter) m_Converter->convert(input, output, frames);
    }

private:
    std::unique_ptr<SoundBufferConverter> m_Converter;
};
}  // namespace

// The order in the body matters: the converter factory and the loading thread's ID must be in
// place before loadBackends, because a backend can send events as soon as it is initialised.
// Events of other threads wait until m_BackendsLoaded is set at the end.
SoundDeviceManager::SoundDeviceManager(CaptureManagerInterface* captureManager,
                                       PlaybackManagerInterface* playbackManager,
                                       SoundDeviceClientInterface* library, const std::string& baseFolder)
    : m_CaptureManager(captureManager), m_PlaybackManager(playbackManager), m_Library(library) {
    // The default factory looks at the input mask alone and takes its number of set bits as the
    // channel count: 0x3f gives a converter from 6 channels to 2. The output mask and the third
    // argument have no effect unless another factory is set.
    m_ChannelConverterFactory = [](uint32_t inMask, uint32_t, int) -> std::unique_ptr<CaptureChannelConverter> {
        return std::make_unique<FrontPairChannelConverter>(speakerBitCount(inMask));
    };
    {
        // onDeviceEvent compares against this ID to tell events sent from inside loadBackends,
        // which must not wait, from those of a backend's own threads, which can.
        std::lock_guard<std::mutex> guard(m_EventLock);
        m_LoadingThread = std::this_thread::get_id();
    }
    loadBackends(baseFolder);
    {
        // The flag changes under m_EventLock so that a thread in onDeviceEvent cannot test it,
        // miss the change and then sleep through the notification below.
        std::lock_guard<std::mutex> guard(m_EventLock);
        m_BackendsLoaded = true;
    }
    m_EventsIdle.notify_all();
}

// Tears down from the outside in: first no event may be running, then the device table is emptied,
// and only then do the backends go. Freeing a backend earlier could pull its code away from under
// a running event.
SoundDeviceManager::~SoundDeviceManager() {
    {
        // Setting m_ShuttingDown makes events that still wait for loading return without work,
        // while those already counted in m_EventsRunning are waited for. The wait gives up the
        // mutex while it sleeps, which lets a finishing event lower the count.
        std::unique_lock<std::mutex> guard(m_EventLock);
        m_ShuttingDown = true;
        m_EventsIdle.notify_all();
        m_EventsIdle.wait(guard, [this] { return m_EventsRunning == 0; });
    }
    {
        // With the table empty, onPlaybackData and onCaptureData find no record and return at
        // once. A callback that copied its shared pointers before this point keeps its stream
        // state alive until it is done.
        std::unique_lock<std::shared_mutex> lock(m_Lock);
        m_SoundDeviceModes.clear();
    }
    // In name order, each backend finalised (its threads stopped) before its
    // own library is freed, then deleted. The device tables are empty by
    // now, so a late call of one backend's thread reaches no other backend.
    m_BackendOrder.clear();
    while (!m_Backends.empty()) {
        auto first = m_Backends.begin();
        first->second->finalize();
        first->second->unload();
        m_Backends.erase(first);
    }
}

// Resolves the link to the running executable, so the result does not depend on the current
// directory. If the link cannot be read the result is empty, and loadBackends loads nothing from
// an empty folder.
std::string SoundDeviceManager::programFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::string();
    return backendBaseFolder(exe.parent_path().string());
}

// The result ends in a slash, which loadBackends relies on because it appends the folder name
// directly. Given "/usr/bin" with no backends beside the executable, the second candidate is
// "/usr/bin/../lib/vmxclient", normalised to "/usr/lib/vmxclient/". If neither place has backends
// the first folder comes back, and loadBackends then writes its warning.
std::string SoundDeviceManager::backendBaseFolder(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    // A build folder or a copy moved as a whole has the backends beside the
    // executable; an installed one in <prefix>/bin/ has them in the
    // program's private <prefix>/lib/vmxclient/.
    std::error_code ec;
    // The overload with an error code answers false on a file system error instead of throwing, so
    // an unreadable path counts as not found.
    if (std::filesystem::is_directory(folder + soundconst::kBackendFolder, ec)) return folder;
    const std::string installed = (std::filesystem::path(folder) / "../lib/vmxclient").lexically_normal().string() + "/";
    if (std::filesystem::is_directory(installed + soundconst::kBackendFolder, ec)) return installed;
    return folder;
}

// Takes the exclusive lock because openDevice and registerCustomDevice read the factory under
// m_Lock. They pass it on when a device is opened or registered, so a new factory applies to
// devices opened or registered from then on.
void SoundDeviceManager::setChannelConverterFactory(ChannelConverterFactory factory) {
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    m_ChannelConverterFactory = std::move(factory);
}

// ---------------------------------------------------------------- loading

void SoundDeviceManager::loadBackends(const std::string& baseFolder) {
    // An empty folder means "no backends wanted or found" and returns without a log line, unlike a
    // folder that lacks the backends directory.
    if (baseFolder.empty()) return;
    const std::string folder = baseFolder + soundconst::kBackendFolder;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        soundlog::write("Could not find soundbackends folder. No sound backends loaded", soundlog::WARNING, kChannel);
        return;
    }
    // The directory order is the file system's; sorting keeps the load order,
    // and so which of two same-named backends wins, the same on every run.
    std::vector<std::string> names;
    // Errors end the loop rather than throw; the names read up to then are still used.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    const std::string suffix = soundconst::kBackendSuffix;
    for (const auto& name : names) {
        // The length test comes first because the subtraction would wrap for a name shorter than
        // the suffix; it also drops a name that is nothing but the suffix. For
        // "demo_linux_amd64.so" the sizes are 19 and 15, so the comparison starts at position 4.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // A library with this prefix can stay in the folder without being loaded.
        if (name.compare(0, 5, "_old_") == 0) continue;
        registerBackend(folder + "/" + name);
    }
    // The test looks at the device tables, not at m_Backends, so a backend that loaded but offered
    // no device at all also leads to this warning.
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (m_SoundDeviceModes.empty())
        soundlog::write("Did not load any sound backends. No (usable) dynamic libraries found.", soundlog::WARNING,
                        kChannel);
}

// Holds the table lock from creation to the last addDevice, so other threads see a backend either
// with its devices or not at all. Until the move into m_Backends the local pointer owns the
// backend, and each early return deletes it again. The name is checked before initialize, so a
// backend refused for its name is not initialised.
void SoundDeviceManager::registerBackend(const std::string& path) {
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    auto backend = std::make_unique<SoundBackendInterface>(path, this);
    if (!backend->isLoaded() || !backend->isUsable()) return;
    const std::string name = backend->name();
    // The custom mode's table belongs to registerCustomDevice, whose records have no backend. A
    // backend of that name would mix its devices with the application's.
    if (name == soundconst::kCustomMode) {
        soundlog::write(std::string(soundconst::kCustomMode) + " is an protected backend name. Library not loaded.",
                        soundlog::WARNING, kChannel);
        return;
    }
    if (m_Backends.count(name)) {
        soundlog::write("sound backend " + name + " is already loaded", soundlog::WARNING, kChannel);
        return;
    }
    if (!backend->initialize()) return;
    SoundBackendInterface* raw = backend.get();
    // m_Backends owns the backend; m_BackendOrder only points to it and fixes the order in which
    // the DSP locks are taken. The pointer stays valid because backends leave the map only in the
    // destructor, after this list is cleared.
    m_BackendOrder.push_back(raw);
    m_Backends[name] = std::move(backend);
    m_ModePriority[0][name] = raw->priority();
    m_ModePriority[1][name] = raw->priority();
    // The record's arrays number the directions 0 and 1, while a backend numbers the same
    // directions 1 and 2, hence the + 1 here and in the other backend calls.
    for (int index = 0; index < 2; ++index) {
        const uint32_t mode = uint32_t(index + 1);
        SoundDeviceEntry defaultEntry;
        // A negative result skips just this direction, so a backend that can only play still gets
        // its playback devices listed.
        if (raw->getDefaultDevice(mode, defaultEntry) < 0) continue;
        std::list<SoundDeviceEntry> devices;
        if (raw->enumDevices(mode, devices) < 0) continue;
        for (const auto& entry : devices)
            addDevice(name, entry.deviceId, entry.displayName, index, entry.deviceId == defaultEntry.deviceId, false);
        // Some backends have a separate entry that stands for the default. It is added hidden:
        // getDeviceList leaves it out, but findDefaultDevice can still return it. If the loop
        // above already added the same ID for this direction, addDevice changes nothing.
        if (raw->hasDefaultDeviceEntry())
            addDevice(name, defaultEntry.deviceId, defaultEntry.displayName, index, true, true);
    }
}

// Returns true only if the table gained something: a new record, or a direction that an existing
// record lacked. A headset listed for index 0 and then for index 1 under the same ID thus becomes
// one record with both directions. An existing record keeps its name and hidden flag. The caller
// must hold m_Lock exclusively.
bool SoundDeviceManager::addDevice(const std::string& modeName, const std::string& deviceId,
                                   const std::string& displayName, int playOrCap, bool isDefault, bool hidden) {
    auto& table = m_SoundDeviceModes[modeName];
    auto it = table.find(deviceId);
    if (it != table.end()) {
        if (!it->second->m_Info[playOrCap].m_Supported) {
            it->second->addMode(playOrCap, isDefault);
            return true;
        }
        return false;
    }
    table[deviceId] = std::make_shared<SoundDeviceManagerInfo>(displayName, playOrCap, isDefault, hidden);
    return true;
}

// ---------------------------------------------------------------- queries

bool SoundDeviceManager::checkModeIndex(int playOrCap) {
    // A default-device event with value 0 arrives here as -1 and is stopped before it can be used
    // as an index into m_Info.
    if (playOrCap == MODE_PLAYBACK || playOrCap == MODE_CAPTURE) return true;
    // A backend's default-device event brings its own mode value here, so
    // outside input reaches this line: it is written at ERROR, as every line
    // such input can reach, never at the level whose lines end the process
    // when they pass through the common log.
    soundlog::assertFailed(
        "playOrCap == SoundDeviceManager::MODE_PLAYBACK || playOrCap == SoundDeviceManager::MODE_CAPTURE", __FILE__,
        __LINE__, kChannel, soundlog::ERROR);
    return false;
}

std::list<SoundDeviceEntry> SoundDeviceManager::getDeviceList(int playOrCap, const std::string& modeName) {
    // The DSP locks come before m_Lock here, as in the other methods that take both. Taking them
    // the other way round could deadlock with a thread that already holds one and waits for the
    // other.
    BackendDSPLock dsp(this);
    std::list<SoundDeviceEntry> result;
    // A bad index is reported and answered with an empty list: there is no
    // table entry it could name.
    if (!checkModeIndex(playOrCap)) return result;
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    // An empty mode name stands for the default mode of this direction; the same rule holds for
    // the open methods and findDefaultDevice.
    const std::string mode = modeName.empty() ? getDefaultMode(playOrCap) : modeName;
    auto modeIt = m_SoundDeviceModes.find(mode);
    if (modeIt == m_SoundDeviceModes.end()) return result;
    for (const auto& [id, record] : modeIt->second)
        if (record->m_Info[playOrCap].m_Supported && !record->m_Hidden) result.push_back({record->m_Name, id});
    return result;
}

// The list holds every mode in the table, whether or not it has a device for the direction asked.
// A bad index is therefore only logged and the list is still returned.
std::list<std::string> SoundDeviceManager::getModeList(int playOrCap) {
    checkModeIndex(playOrCap);
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    std::list<std::string> result;
    for (const auto& [name, table] : m_SoundDeviceModes) result.push_back(name);
    return result;
}

// The lowest priority number wins: of 10 and 5, the mode with 5 is chosen. The comparison is
// strict, so on a tie the entry met first stays. Custom devices enter with -1 and so come before a
// backend with priority 0 or more. It takes no lock itself; the caller must hold m_Lock.
std::string SoundDeviceManager::getDefaultMode(int playOrCap) {
    if (playOrCap != MODE_PLAYBACK && playOrCap != MODE_CAPTURE) return std::string();
    const std::string* best = nullptr;
    int32_t bestPriority = 0;
    for (const auto& [name, priority] : m_ModePriority[playOrCap]) {
        if (!best || priority < bestPriority) {
            best = &name;
            bestPriority = priority;
        }
    }
    return best ? *best : std::string();
}

// Takes the lock itself, for callers that do not hold it. The name ending means the opposite of
// the one in findRecordLocked, and calling this with m_Lock already held would lock it twice on
// one thread.
std::string SoundDeviceManager::getDefaultModeLocked(int playOrCap) {
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    return getDefaultMode(playOrCap);
}

// The locking counterpart of findDefaultDevice, which the methods that already hold m_Lock call
// directly.
SoundDeviceEntry SoundDeviceManager::getDefaultDevice(int playOrCap, const std::string& modeName) {
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    return findDefaultDevice(playOrCap, modeName);
}

// Needs m_Lock held by the caller. A bad index, an unknown mode and a mode without a default all
// give an empty entry, so callers test the device ID. Hidden records count here, which is how a
// backend's own default entry can be opened.
SoundDeviceEntry SoundDeviceManager::findDefaultDevice(int playOrCap, const std::string& modeName) {
    if (playOrCap != MODE_PLAYBACK && playOrCap != MODE_CAPTURE) return {};
    const std::string mode = modeName.empty() ? getDefaultMode(playOrCap) : modeName;
    auto modeIt = m_SoundDeviceModes.find(mode);
    if (modeIt == m_SoundDeviceModes.end()) return {};
    for (const auto& [id, record] : modeIt->second)
        if (record->m_Info[playOrCap].m_IsDefault) return {record->m_Name, id};
    return {};
}

// Needs m_Lock held by the caller. The returned shared pointer keeps the record alive even if the
// device is taken out of the table later.
SoundDeviceManagerInfoPtr SoundDeviceManager::findRecordLocked(const std::string& modeName,
                                                               const std::string& deviceId) {
    auto modeIt = m_SoundDeviceModes.find(modeName);
    if (modeIt == m_SoundDeviceModes.end()) return nullptr;
    auto it = modeIt->second.find(deviceId);
    return it == modeIt->second.end() ? nullptr : it->second;
}

// Once this returns, the lock is gone: the record stays valid through the pointer, but it may no
// longer be in the table.
SoundDeviceManagerInfoPtr SoundDeviceManager::findRecord(const std::string& modeName, const std::string& deviceId) {
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    return findRecordLocked(modeName, deviceId);
}

// A given ID is passed through without a check against the table. An empty one becomes the mode's
// default device, or stays empty if there is none, which the open methods answer with
// NOT_REGISTERED.
std::string SoundDeviceManager::resolveDeviceId(int playOrCap, const std::string& modeName,
                                                const std::string& deviceId) {
    if (!deviceId.empty()) return deviceId;
    return findDefaultDevice(playOrCap, modeName).deviceId;
}

// ---------------------------------------------------------------- DSP lock

void SoundDeviceManager::lockAllDSP() {
    // Each thread that locks all backends takes them in registration order, so two such threads
    // cannot each hold a lock the other waits for.
    for (auto* backend : m_BackendOrder) backend->lockDSP();
}

void SoundDeviceManager::unlockAllDSP() {
    // Released in the reverse of the order in which lockAllDSP took them.
    for (auto it = m_BackendOrder.rbegin(); it != m_BackendOrder.rend(); ++it) (*it)->unlockDSP();
}

// Ties the locks to a scope, so the early returns in methods such as getDeviceList release them
// too.
SoundDeviceManager::BackendDSPLock::BackendDSPLock(SoundDeviceManager* manager) : m_Manager(manager) {
    m_Manager->lockAllDSP();
}

SoundDeviceManager::BackendDSPLock::~BackendDSPLock() { m_Manager->unlockAllDSP(); }

// Callers place this between closing a stream and opening the next one or reporting the device
// lost, so that a close still under way in a backend does not overlap with what follows.
uint32_t SoundDeviceManager::waitForClosedDevices() {
    for (auto* backend : m_BackendOrder) backend->waitForClosedDevices();
    return 0;
}

// ---------------------------------------------------------------- data slots

uint32_t SoundDeviceManager::onPlaybackData(const std::string& backendName, const std::string& deviceId,
                                            SoundDataBlock* block) {
    // The shared pointers are copied under the lock and used after it is released. Fetching the
    // audio thus does not hold up threads that open or close devices, and a close in the meantime
    // drops only the record's reference, not the state this call works with.
    ModeInfoInstancePtr instance;
    PlaybackStatePtr state;
    {
        std::shared_lock<std::shared_mutex> lock(m_Lock);
        auto record = findRecordLocked(backendName, deviceId);
        // An unknown or closed device yields 0 frames, the same answer as a fetch that fails.
        if (!record || !record->m_Info[MODE_PLAYBACK].m_Open) return 0;
        instance = record->m_Info[MODE_PLAYBACK].m_Instance;
        state = record->m_PlaybackState;
    }
    // The frame count is signed in the block, so it is clamped before the cast: -1 would otherwise
    // turn into 4294967295 frames for the backend.
    if (SoundDeviceManagerInfo::acquirePlaybackData(m_PlaybackManager, backendName, deviceId, block, instance,
                                                    state) == sounderr::OK)
        return uint32_t(std::max<int32_t>(0, block->frameCount));
    return 0;
}

void SoundDeviceManager::onCaptureData(const std::string& backendName, const std::string& deviceId,
                                       const SoundDataBlock* captured, const SoundDataBlock* echo) {
    // Same pattern as onPlaybackData: instance, capture state and echo state are copied in one
    // locked section, so they belong together even if the device is reopened right after. A device
    // that is not open has its data dropped.
    ModeInfoInstancePtr instance;
    CaptureStatePtr state;
    EchoStatePtr echoState;
    {
        std::shared_lock<std::shared_mutex> lock(m_Lock);
        auto record = findRecordLocked(backendName, deviceId);
        if (!record || !record->m_Info[MODE_CAPTURE].m_Open) return;
        instance = record->m_Info[MODE_CAPTURE].m_Instance;
        state = record->m_CaptureState;
        echoState = record->m_EchoState;
    }
    SoundDeviceManagerInfo::processCaptureData(m_CaptureManager, backendName, deviceId, captured, echo, instance,
                                               state, std::move(echoState));
}

void SoundDeviceManager::onBackendLogMessage(const std::string& backendName, const std::string&,
                                             const std::string& message, int32_t level) {
    // A level outside the table counts as CRITICAL. This layer writes its
    // CRITICAL lines without ending the process (soundlog::write), so no
    // backend line, whatever its level, takes the program down.
    if (level < soundlog::CRITICAL || level > soundlog::DEVELOP) level = soundlog::CRITICAL;
    // The backend's name serves as the log channel; the device ID it sends is not part of the
    // line.
    soundlog::write(message, level, backendName);
}

// ---------------------------------------------------------------- contexts

uint32_t SoundDeviceManager::getUniqueContext() {
    // Zero is left out of the numbering because it signals failure. The search goes on from where
    // the last one ended and steps over numbers in use: with the next number at 5 and 5 taken, it
    // returns 6 and remembers 7. After 0xFFFFFFFF it continues at 1, and it gives up when it is
    // back at its start. Callers hold m_Lock exclusively, which protects both members.
    const uint32_t start = m_NextContext == 0 ? 1 : m_NextContext;
    uint32_t candidate = start;
    do {
        if (!m_UsedContexts.count(candidate)) {
            m_NextContext = candidate == 0xFFFFFFFFu ? 1 : candidate + 1;
            m_UsedContexts.insert(candidate);
            return candidate;
        }
        candidate = candidate == 0xFFFFFFFFu ? 1 : candidate + 1;
    } while (candidate != start);
    soundlog::write("ran out of unique contexts", soundlog::CRITICAL, kChannel);
    return 0;  // never a valid context: the open that asked fails
}

// Erasing a number that is not in the set does nothing, so openDevice can call this even when its
// context is 0.
void SoundDeviceManager::releaseContext(uint32_t context) { m_UsedContexts.erase(context); }

// ---------------------------------------------------------------- opening and closing

uint32_t SoundDeviceManager::openDevice(const std::string& modeName, const std::string& deviceId, int playOrCap,
                                        uint32_t& context, const SoundDeviceManagerInfoPtr& record) {
    // Opens the backend stream and enters it in the record, but does not start it; callers start
    // it through startDevice after releasing m_Lock, which they hold exclusively here. Each
    // failure path releases what was acquired before it, so on an error the record is still closed
    // and no context stays reserved.
    const uint32_t openError = playOrCap == MODE_CAPTURE ? sounderr::OPEN_CAPTURE : sounderr::OPEN_PLAYBACK;
    const uint32_t mode = uint32_t(playOrCap + 1);
    // The number is reserved first because the backend is given it in the open call.
    context = getUniqueContext();
    auto backendIt = m_Backends.find(modeName);
    // A mode without a backend, which includes the custom mode, cannot be opened this way.
    if (context == 0 || backendIt == m_Backends.end() || !record) {
        releaseContext(context);
        return openError;
    }
    SoundBackendInterface& backend = *backendIt->second;
    uint32_t channels = 0, bits = 0, rate = 0, mask = 0;
    int32_t result = backend.openDevice(mode, deviceId, context, channels, bits, rate, mask);
    if (result != 0) {
        releaseContext(context);
        // Busy keeps its own code because onDefaultDeviceChanged tries again on that one only.
        return result == VMXSOUNDBACKEND_ERROR_BUSY ? sounderr::DEVICE_BUSY : openError;
    }
    const std::string prefix = "Problem opening device " + deviceId + " for " + directionName(playOrCap);
    // From here on the backend has the device open, so a refusal must close it there as well as
    // release the context. The context is released last, while the backend no longer uses it.
    auto refuse = [&](uint32_t error) {
        backend.closeDevice(mode, deviceId, context);
        releaseContext(context);
        return error;
    };
    // A mask needs one bit for each channel, since later steps derive the channel count from it.
    // Six channels with mask 0x3 (two bits) are repaired to 0x3f; three channels with the same
    // mask have no default and are refused.
    if (speakerBitCount(mask) != channels) {
        const uint32_t fixedMask = defaultMaskForChannels(channels);
        if (fixedMask == 0) {
            soundlog::write(prefix + " channel mask and channel count mismatch. " + std::to_string(mask) + " vs " +
                                std::to_string(channels),
                            soundlog::ERROR, kChannel);
            return refuse(sounderr::CHANNEL_MASK_MISMATCH);
        }
        soundlog::write(prefix + " channel mask and channel count mismatch.  " + std::to_string(mask) + " vs " +
                            std::to_string(channels) + ". Fixed by setting default for " + std::to_string(channels) +
                            " channel(s)",
                        soundlog::WARNING, kChannel);
        mask = fixedMask;
    }
    // Only a stream with 0 channels and mask 0 gets this far, since both counts are then equal.
    // With 0 channels and a mask that has bits set, the test above has already refused it.
    if (channels == 0) {
        soundlog::write(prefix + ". channels == 0", soundlog::ERROR, kChannel);
        return refuse(sounderr::INVALID_CHANNEL_COUNT);
    }
    // No converter exists for other widths; such a stream is never opened.
    if (!isSupportedWidth(bits)) {
        soundlog::write(prefix + ". unsupported bits per sample " + std::to_string(bits), soundlog::ERROR, kChannel);
        return refuse(openError);
    }
    // Both limits are accepted themselves. A rate the backend left at 0 is refused here too.
    if (rate < soundconst::kMinDeviceRate || rate > soundconst::kMaxDeviceRate) {
        soundlog::write(prefix + ". unsupported sample rate " + std::to_string(rate), soundlog::ERROR, kChannel);
        return refuse(openError);
    }
    // The record is touched only after all checks have passed, so a refused device leaves it as it
    // was.
    record->openMode(playOrCap, context, rate, mask, bits, m_ChannelConverterFactory);
    return sounderr::OK;
}

uint32_t SoundDeviceManager::closeDevice(const std::string& modeName, const std::string& deviceId, int playOrCap,
                                         const SoundDeviceManagerInfoPtr& record) {
    // A closed device is answered with success, so callers may close twice. Custom records are
    // left alone, since no backend stream stands behind them.
    if (!record || !record->m_Info[playOrCap].m_Open || record->m_IsCustom) return 0;
    const uint32_t mode = uint32_t(playOrCap + 1);
    // Read before closeMode, because the backend's close and releaseContext still need the number
    // afterwards.
    const uint32_t context = record->getContext(playOrCap);
    auto backendIt = m_Backends.find(modeName);
    // The backend stops delivering first, then the record gives up its stream, then the backend
    // closes it. The context is freed last, so a new open cannot be given a number the backend
    // still has in use. Without a backend the record is closed all the same.
    if (backendIt != m_Backends.end()) backendIt->second->stopDevice(mode, deviceId, context);
    record->closeMode(playOrCap);
    if (backendIt != m_Backends.end()) backendIt->second->closeDevice(mode, deviceId, context);
    releaseContext(context);
    return 0;
}

// Pairs a capture stream with the playback device whose sound serves as echo reference, and stores
// the echo format in the capture record. An empty playback ID undoes the pairing, both in the
// backend and in the record. Once the capture record is known to be open, each failure clears the
// echo state, so capture goes on without echo data instead of with that of an earlier pairing.
uint32_t SoundDeviceManager::associateEchoDevice(const std::string& modeName, const std::string& captureDeviceId,
                                                 const std::string& playbackDeviceId,
                                                 const SoundDeviceManagerInfoPtr& captureRecord) {
    // Custom devices have no backend that could supply an echo stream, so this counts as success
    // with nothing done.
    if (modeName == soundconst::kCustomMode) return 0;
    if (!captureRecord || !captureRecord->m_Info[MODE_CAPTURE].m_Open || !captureRecord->m_Info[MODE_CAPTURE].m_Instance)
        return sounderr::NO_CAPTURE_DEVICE;
    auto backendIt = m_Backends.find(modeName);
    if (backendIt == m_Backends.end()) {
        captureRecord->m_EchoState.reset();
        return sounderr::UNDEFINED;
    }
    uint32_t channels = 0, bits = 0, rate = 0, echoContext = 0;
    int32_t result = backendIt->second->associateAECDevice(captureDeviceId, playbackDeviceId,
                                                           captureRecord->m_Info[MODE_CAPTURE].m_Instance->m_Context,
                                                           channels, bits, rate, echoContext);
    if (result != 0) {
        captureRecord->m_EchoState.reset();
        return sounderr::UNDEFINED;
    }
    // The backend has been told about the empty ID above; what remains is to drop the record's
    // echo state.
    if (playbackDeviceId.empty()) {
        captureRecord->m_EchoState.reset();
        return 0;
    }
    // An echo stream in a format no converter reads is not used (and never
    // reaches the converter factory's checks).
    if (!isSupportedWidth(bits) || channels == 0 || channels > 32) {
        captureRecord->m_EchoState.reset();
        return sounderr::UNDEFINED;
    }
    // The new state is filled in completely before it goes into the record. A capture callback
    // that copied the old pointer finishes its block with the old state.
    auto echo = std::make_shared<EchoState>();
    // Only the sample width is converted, and the channel count stays: 32-bit stereo becomes
    // 16-bit stereo. For 16-bit echo data the converter stays empty.
    if (bits != 16)
        echo->m_Converter.reset(SoundBufferConverter::create(int32_t(bits), int32_t(channels), 16, int32_t(channels)));
    echo->m_Context = echoContext;
    echo->m_SampleRate = rate;
    echo->m_Channels = channels;
    captureRecord->m_EchoState = echo;
    return 0;
}

uint32_t SoundDeviceManager::startDevice(const std::string& modeName, const std::string& deviceId, int playOrCap,
                                         uint32_t context, bool rePair) {
    // Takes m_Lock itself, so callers must have released it. A shared lock is enough to keep the
    // table in place, and it lets the data callbacks of the starting stream through, which an
    // exclusive lock would block.
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    // The mode can have gone between the caller's unlock and this lock; then there is nothing left
    // to start.
    if (!m_SoundDeviceModes.count(modeName)) return 0;
    // The connection opens have already paired echo while they held the lock and pass false.
    // Reopening and default switches pass true: the pairing is bound to the capture stream's
    // context, which changes when a stream is closed and opened again.
    if (rePair) {
        if (playOrCap == MODE_CAPTURE) {
            SoundConnection connection = m_CaptureManager->findConnectionOfDevice(modeName, deviceId);
            if (connection && m_CaptureManager->findDeviceEntry(connection)) {
                std::string playMode, playId;
                m_PlaybackManager->getCurrentDevice(connection, playMode, playId);
                // Echo pairing works inside one backend, so a connection that plays through
                // another mode gets none.
                if (playMode == modeName)
                    associateEchoDevice(modeName, deviceId, playId, findRecordLocked(modeName, deviceId));
            }
        } else {
            // A playback device can serve several connections. Each one that also has an active
            // capture device in the same mode gets its capture device paired with this playback
            // device.
            std::list<SoundConnection> players, capturers;
            m_PlaybackManager->getConnectionsOfDevice(modeName, deviceId, players);
            m_CaptureManager->getConnections(capturers);
            for (SoundConnection connection : players) {
                if (std::find(capturers.begin(), capturers.end(), connection) == capturers.end()) continue;
                if (!m_CaptureManager->findDeviceEntry(connection)) continue;
                std::string capMode, capId;
                bool active = false;
                m_CaptureManager->getCurrentDevice(connection, capMode, capId, active);
                if (!active || capMode != modeName) continue;
                auto capRecord = findRecordLocked(modeName, capId);
                if (capRecord) associateEchoDevice(modeName, capId, deviceId, capRecord);
            }
        }
    }
    // A mode without a backend has nothing to start.
    auto backendIt = m_Backends.find(modeName);
    if (backendIt != m_Backends.end()) backendIt->second->startDevice(uint32_t(playOrCap + 1), deviceId, context);
    return 0;
}

// ---------------------------------------------------------------- devices of server connections

uint32_t SoundDeviceManager::openPlaybackDevice(void* playbackObject, void* playbackSlot, SoundConnection connection,
                                                const std::string& modeName, const std::string& deviceId) {
    // Runs in four stages: find mode and device, open the stream if no one has it open, enter the
    // connection in the playback manager and pair echo, then start the stream. The first three
    // happen under one exclusive lock, so another thread cannot close the device in between.
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    const std::string mode = modeName.empty() ? getDefaultMode(MODE_PLAYBACK) : modeName;
    if (!m_SoundDeviceModes.count(mode)) return sounderr::NOT_REGISTERED;
    const std::string id = resolveDeviceId(MODE_PLAYBACK, mode, deviceId);
    if (id.empty()) return sounderr::NOT_REGISTERED;
    auto record = findRecordLocked(mode, id);
    if (!record) {
        auto backendIt = m_Backends.find(mode);
        // Some backends can open devices they do not list. Such an ID gets a hidden record in the
        // backend's own mode: "xyz" appears as "Custom xyz". Despite that text it is not one of
        // the custom devices kept under the custom mode.
        if (backendIt != m_Backends.end() && backendIt->second->acceptsUnlistedDevices()) {
            addDevice(mode, id, "Custom " + id, MODE_PLAYBACK, false, true);
            record = findRecordLocked(mode, id);
        }
        if (!record) return sounderr::NOT_REGISTERED;
    }
    // Remembers whether this call opened the stream. Only then may it close it after an error or
    // start it at the end; a stream opened earlier may be serving other connections.
    bool openedHere = false;
    uint32_t context = 0;
    if (!record->m_Info[MODE_PLAYBACK].m_Open) {
        if (!record->m_Info[MODE_PLAYBACK].m_Supported) return sounderr::OPEN_PLAYBACK;
        uint32_t error = openDevice(mode, id, MODE_PLAYBACK, context, record);
        if (error != sounderr::OK) return error;
        openedHere = true;
    }
    // The last argument tells the manager whether the caller left the device open, meaning it
    // wants the default, or named a fixed one. onDefaultDeviceChanged later depends on this
    // difference.
    uint32_t r = m_PlaybackManager->addConnectionDevice(playbackObject, playbackSlot, connection, record, mode, id,
                                                        deviceId.empty());
    if (r != sounderr::OK) {
        // Undoes the open, and clearing the flag keeps the code below from starting a closed
        // device.
        if (openedHere) {
            closeDevice(mode, id, MODE_PLAYBACK, record);
            openedHere = false;
        }
    } else if (m_CaptureManager->findDeviceEntry(connection)) {
        // If the connection already captures in the same mode, its capture device gets the new
        // playback device as echo reference. Opening in the other order is covered by
        // openCaptureDevice.
        std::string capMode, capId;
        bool active = false;
        m_CaptureManager->getCurrentDevice(connection, capMode, capId, active);
        if (active && capMode == mode) {
            auto capRecord = findRecordLocked(mode, capId);
            if (capRecord) associateEchoDevice(mode, capId, id, capRecord);
        }
    }
    // startDevice locks m_Lock again, which this thread must not do while it still holds it.
    lock.unlock();
    if (openedHere) startDevice(mode, id, MODE_PLAYBACK, context, false);
    return r;
}

uint32_t SoundDeviceManager::openCaptureDevice(void* captureObject, void* captureObject2, SoundConnection connection,
                                               int captureSetting, int captureSetting2, const std::string& modeName,
                                               const std::string& deviceId) {
    // Goes through the same stages as openPlaybackDevice, but also tells the capture manager the
    // stream's rate and channel count.
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    const std::string mode = modeName.empty() ? getDefaultMode(MODE_CAPTURE) : modeName;
    if (!m_SoundDeviceModes.count(mode)) return sounderr::NOT_REGISTERED;
    const std::string id = resolveDeviceId(MODE_CAPTURE, mode, deviceId);
    if (id.empty()) return sounderr::NOT_REGISTERED;
    auto record = findRecordLocked(mode, id);
    if (!record) {
        auto backendIt = m_Backends.find(mode);
        if (backendIt != m_Backends.end() && backendIt->second->acceptsUnlistedDevices()) {
            addDevice(mode, id, "Custom " + id, MODE_CAPTURE, false, true);
            record = findRecordLocked(mode, id);
        }
        if (!record) return sounderr::NOT_REGISTERED;
    }
    bool openedHere = false;
    uint32_t context = 0;
    if (!record->m_Info[MODE_CAPTURE].m_Open) {
        if (!record->m_Info[MODE_CAPTURE].m_Supported) return sounderr::OPEN_CAPTURE;
        uint32_t error = openDevice(mode, id, MODE_CAPTURE, context, record);
        if (error != sounderr::OK) return error;
        openedHere = true;
    }
    const auto& instance = record->m_Info[MODE_CAPTURE].m_Instance;
    const uint32_t rate = instance ? instance->m_SampleRate : soundconst::kVoiceRate;
    // At most two channels are announced: a 6-channel microphone array counts as 2, a mono one as
    // 1. Without a stream instance the values are 48000 Hz and one channel.
    const uint32_t channels = instance ? std::min<uint32_t>(instance->m_Channels, 2) : 1;
    uint32_t r = m_CaptureManager->addConnectionDevice(captureObject, captureObject2, connection, captureSetting,
                                                       captureSetting2, record, mode, id, rate, channels,
                                                       deviceId.empty());
    if (r != sounderr::OK) {
        if (openedHere) {
            closeDevice(mode, id, MODE_CAPTURE, record);
            openedHere = false;
        }
    } else {
        // The counterpart of the pairing in openPlaybackDevice, for a connection that opened its
        // playback device first.
        std::string playMode, playId;
        m_PlaybackManager->getCurrentDevice(connection, playMode, playId);
        if (!playMode.empty() && playMode == mode) associateEchoDevice(mode, id, playId, record);
    }
    // Released before the start for the same reason as in openPlaybackDevice.
    lock.unlock();
    if (openedHere) startDevice(mode, id, MODE_CAPTURE, context, false);
    return r;
}

uint32_t SoundDeviceManager::closePlaybackDevice(SoundConnection connection) {
    // The connection leaves the manager first, and the manager reports which device it had; both
    // names stay empty if it had none. The in-use question below is then about the remaining
    // connections, and the stream is closed only if none of them needs it.
    std::string mode, id;
    m_PlaybackManager->removeConnectionDevice(connection, mode, id);
    if (mode.empty() || id.empty()) return 0;
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (m_PlaybackManager->isDeviceInUse(mode, id)) return 0;
    auto modeIt = m_SoundDeviceModes.find(mode);
    if (modeIt == m_SoundDeviceModes.end()) {
        soundlog::assertFailed("sdmm != m_SoundDeviceModes.end()", __FILE__, __LINE__, kChannel);
        return 0;
    }
    auto record = findRecordLocked(mode, id);
    if (!record) return 0;
    // The connection's capture device may outlive this playback device, so its echo pairing is
    // undone with an empty playback ID before the stream it refers to is closed.
    std::string capMode, capId;
    bool active = false;
    m_CaptureManager->getCurrentDevice(connection, capMode, capId, active);
    if (active && !capId.empty()) {
        auto capRecord = findRecordLocked(mode, capId);
        if (capRecord) associateEchoDevice(mode, capId, std::string(), capRecord);
    }
    return closeDevice(mode, id, MODE_PLAYBACK, record);
}

uint32_t SoundDeviceManager::closeCaptureDevice(SoundConnection connection) {
    // As in closePlaybackDevice, the connection is removed before the manager is asked whether the
    // device is still in use, so the last user's close also closes the stream.
    std::string mode, id;
    m_CaptureManager->removeConnectionDevice(connection, mode, id);
    if (mode.empty() || id.empty()) return 0;
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (m_CaptureManager->isDeviceInUse(mode, id)) return 0;
    if (!m_SoundDeviceModes.count(mode)) {
        soundlog::assertFailed("sdmm != m_SoundDeviceModes.end()", __FILE__, __LINE__, kChannel);
        return 0;
    }
    auto record = findRecordLocked(mode, id);
    if (!record) return 0;
    return closeDevice(mode, id, MODE_CAPTURE, record);
}

uint32_t SoundDeviceManager::setEchoDevice(const std::string& modeName, const std::string& captureDeviceId,
                                           const std::string& playbackDeviceId) {
    // The user's echo setting reaches this with a connection that has no
    // capture device yet (empty names): outside input, so the line is
    // written at ERROR, not at the level whose lines end the process.
    if (modeName.empty() || captureDeviceId.empty())
        soundlog::assertFailed("!(modeID.empty() || captureDeviceId.empty())", __FILE__, __LINE__, kChannel,
                               soundlog::ERROR);
    // An empty name does not end the call above; the lookups below answer it with an error code.
    // An empty playback ID is valid and removes the echo pairing.
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (!m_SoundDeviceModes.count(modeName)) return sounderr::NOT_REGISTERED;
    auto record = findRecordLocked(modeName, captureDeviceId);
    if (!record) return sounderr::INVALID_CAPTURE_DEVICE;
    return associateEchoDevice(modeName, captureDeviceId, playbackDeviceId, record);
}

// ---------------------------------------------------------------- custom devices

uint32_t SoundDeviceManager::registerCustomDevice(const std::string& deviceId, const std::string& displayName,
                                                  uint32_t captureRate, uint32_t captureMask, uint32_t playbackRate,
                                                  uint32_t playbackMask) {
    // Needs no shared data, so it comes before the lock.
    if (!isAllowedCustomRate(captureRate) || !isAllowedCustomRate(playbackRate))
        return sounderr::UNSUPPORTED_FREQUENCY;
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    auto modeIt = m_SoundDeviceModes.find(soundconst::kCustomMode);
    if (modeIt != m_SoundDeviceModes.end() && modeIt->second.count(deviceId)) return sounderr::ALREADY_REGISTERED;
    // A custom device has one context for both directions, unlike a backend device, which gets one
    // with each open.
    const uint32_t context = getUniqueContext();
    auto record = std::make_shared<SoundDeviceManagerInfo>(displayName, context, captureRate, captureMask,
                                                           playbackRate, playbackMask, m_ChannelConverterFactory);
    // The first custom device creates the mode. Its priority of -1 makes it the default mode ahead
    // of backends with priority 0 or more, so an open with an empty mode name then goes to the
    // custom mode.
    if (modeIt == m_SoundDeviceModes.end()) {
        m_SoundDeviceModes[soundconst::kCustomMode][deviceId] = record;
        m_ModePriority[0][soundconst::kCustomMode] = -1;
        m_ModePriority[1][soundconst::kCustomMode] = -1;
    } else {
        modeIt->second[deviceId] = record;
    }
    return 0;
}

uint32_t SoundDeviceManager::unregisterCustomDevice(const std::string& deviceId) {
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    auto modeIt = m_SoundDeviceModes.find(soundconst::kCustomMode);
    if (modeIt == m_SoundDeviceModes.end()) return sounderr::NOT_REGISTERED;
    auto it = modeIt->second.find(deviceId);
    if (it == modeIt->second.end()) return sounderr::NOT_REGISTERED;
    const auto& record = it->second;
    // A device still used by a connection in a direction it supports stays registered, and the
    // caller gets DEVICE_IN_USE.
    if ((record->m_Info[MODE_CAPTURE].m_Supported &&
         m_CaptureManager->isDeviceInUse(soundconst::kCustomMode, deviceId)) ||
        (record->m_Info[MODE_PLAYBACK].m_Supported &&
         m_PlaybackManager->isDeviceInUse(soundconst::kCustomMode, deviceId)))
        return sounderr::DEVICE_IN_USE;
    // The local name is a reference into the table, so the context must be read before the erase
    // makes it invalid.
    releaseContext(record->getCustomContext());
    modeIt->second.erase(it);
    // The mode goes with its last device. If its priority stayed behind, getDefaultMode would go
    // on choosing a mode that has no devices.
    if (modeIt->second.empty()) {
        m_SoundDeviceModes.erase(modeIt);
        m_ModePriority[0].erase(soundconst::kCustomMode);
        m_ModePriority[1].erase(soundconst::kCustomMode);
    }
    return 0;
}

uint32_t SoundDeviceManager::processCustomCaptureData(const std::string& deviceId, const int16_t* samples,
                                                      int32_t frames) {
    // The application's thread stands in for a backend here, and the lock order is the usual one:
    // DSP locks, then m_Lock. The DSP locks are held for the whole call, m_Lock only while the
    // pointers are copied.
    BackendDSPLock dsp(this);
    ModeInfoInstancePtr instance;
    CaptureStatePtr state;
    EchoStatePtr echoState;
    {
        std::shared_lock<std::shared_mutex> lock(m_Lock);
        auto record = findRecordLocked(soundconst::kCustomMode, deviceId);
        if (!record) return sounderr::NOT_REGISTERED;
        if (!record->m_Info[MODE_CAPTURE].m_Supported) return sounderr::INVALID_CAPTURE_DEVICE;
        instance = record->m_Info[MODE_CAPTURE].m_Instance;
        state = record->m_CaptureState;
        echoState = record->m_EchoState;
    }
    if (!instance) return sounderr::INVALID_CAPTURE_DEVICE;
    // The block type is also used for playback, where data is written through it, so it holds a
    // non-const pointer and the cast is needed. The null echo block below says that the
    // application supplies no echo data.
    SoundDataBlock block{instance->m_Context, 0, const_cast<int16_t*>(samples), frames};
    return SoundDeviceManagerInfo::processCaptureData(m_CaptureManager, soundconst::kCustomMode, deviceId, &block,
                                                      nullptr, instance, state, std::move(echoState));
}

uint32_t SoundDeviceManager::acquireCustomPlaybackData(const std::string& deviceId, int16_t* buffer, int32_t frames) {
    // Works like processCustomCaptureData in the other direction, filling the application's
    // buffer.
    BackendDSPLock dsp(this);
    ModeInfoInstancePtr instance;
    PlaybackStatePtr state;
    {
        std::shared_lock<std::shared_mutex> lock(m_Lock);
        auto record = findRecordLocked(soundconst::kCustomMode, deviceId);
        if (!record) return sounderr::NOT_REGISTERED;
        if (!record->m_Info[MODE_PLAYBACK].m_Supported) return sounderr::INVALID_PLAYBACK_DEVICE;
        instance = record->m_Info[MODE_PLAYBACK].m_Instance;
        state = record->m_PlaybackState;
    }
    if (!instance) return sounderr::INVALID_PLAYBACK_DEVICE;
    SoundDataBlock block{instance->m_Context, 0, buffer, frames};
    uint32_t result = SoundDeviceManagerInfo::acquirePlaybackData(m_PlaybackManager, soundconst::kCustomMode, deviceId,
                                                                  &block, instance, state);
    // With nothing to play the buffer is filled with silence, so the application does not play old
    // content, and the NO_DATA code is still returned. The buffer must hold frames times channels
    // samples: 480 stereo frames are 960 samples. The cast makes the product size_t wide.
    if (result == sounderr::NO_DATA && buffer && frames > 0)
        std::fill(buffer, buffer + size_t(frames) * instance->m_Channels, int16_t(0));
    return result;
}

// ---------------------------------------------------------------- device changes

void SoundDeviceManager::collectNotification(Notifications& notifications, const std::string& modeName,
                                             int playOrCap) {
    // Puts the call in a queue instead of making it, because callers work under the DSP locks.
    // onDeviceEvent runs the queue once they are released. Without a library or a handler for the
    // event nothing is queued.
    if (!m_Library || !m_Library->hasSoundDeviceListChangedEvent()) return;
    SoundDeviceClientInterface* library = m_Library;
    // Mode name and direction are copied into the closure, so it does not depend on a record that
    // may be removed before it runs. The handler is asked for again at that time, since it may
    // have gone since.
    notifications.push_back([library, modeName, playOrCap] {
        if (library->hasSoundDeviceListChangedEvent()) library->onSoundDeviceListChangedEvent(modeName, playOrCap);
    });
}

void SoundDeviceManager::onDeviceEvent(const std::string& backendName, uint32_t event, const std::string& deviceId,
                                       int32_t value) {
    {
        std::unique_lock<std::mutex> guard(m_EventLock);
        // The loading thread itself holds the table lock: an event it sends
        // from inside a backend call cannot be handled, and the enumeration
        // that follows the backend's initialisation lists its devices anyway.
        if (!m_BackendsLoaded && std::this_thread::get_id() == m_LoadingThread) return;
        // An event from another thread that arrives during loading is held here, not lost, and
        // goes on when the constructor has finished.
        m_EventsIdle.wait(guard, [this] { return m_BackendsLoaded || m_ShuttingDown; });
        if (m_ShuttingDown) return;
        // Counted under the same lock as the shutdown test. The destructor therefore either sees
        // this event and waits for it, or the event sees the flag and leaves.
        ++m_EventsRunning;
    }
    // Lowers the count on each way out of the method. It is declared before the notification list
    // and so is destroyed after it, which means the destructor also waits for the notifications. A
    // handler that destroyed the manager from inside its call would wait for itself.
    struct Done {
        SoundDeviceManager* self;
        ~Done() {
            std::lock_guard<std::mutex> guard(self->m_EventLock);
            if (--self->m_EventsRunning == 0) self->m_EventsIdle.notify_all();
        }
    } done{this};
    Notifications notifications;
    if (event == VMXSOUNDBACKEND_EVENT_STATE_CHANGED) {
        if (value == VMXSOUNDBACKEND_STATE_ADDED) {
            soundlog::write("Device added", soundlog::INFO, kChannel);
            BackendDSPLock dsp(this);
            onDeviceAdded(backendName, deviceId, notifications);
        } else if (value == VMXSOUNDBACKEND_STATE_REMOVED || value == VMXSOUNDBACKEND_STATE_UNPLUGGED) {
            soundlog::write("Device removed", soundlog::INFO, kChannel);
            BackendDSPLock dsp(this);
            onDeviceRemoved(backendName, deviceId, notifications);
        } else if (value == VMXSOUNDBACKEND_STATE_NEEDS_REOPEN) {
            soundlog::write("Device needs reopening", soundlog::INFO, kChannel);
            BackendDSPLock dsp(this);
            reopenDevice(backendName, deviceId, true);
        }
    } else if (event == VMXSOUNDBACKEND_EVENT_DEFAULT_CHANGED) {
        soundlog::write("Default device changed", soundlog::INFO, kChannel);
        // Backends number the directions from 1, the tables from 0: a value of 1 becomes index 0,
        // 2 becomes index 1.
        const int playOrCap = value - 1;
        if (checkModeIndex(playOrCap)) {
            lockAllDSP();
            onDefaultDeviceChanged(backendName, deviceId, playOrCap, notifications);
            unlockAllDSP();
        }
    }
    // Runs with neither the DSP locks nor m_Lock held, so a handler can call back into methods
    // such as getDeviceList that take them.
    for (auto& notify : notifications) notify();
}

void SoundDeviceManager::onDeviceAdded(const std::string& backendName, const std::string& deviceId,
                                       Notifications& notifications) {
    // Notes which directions are really new, so that a repeated event for a known device sends no
    // list change.
    bool added[2] = {false, false};
    {
        std::unique_lock<std::shared_mutex> lock(m_Lock);
        auto backendIt = m_Backends.find(backendName);
        if (backendIt != m_Backends.end()) {
            for (int index = 0; index < 2; ++index) {
                std::list<SoundDeviceEntry> devices;
                // The event carries only the ID, so the backend is asked for its list again to
                // learn the display name and the directions the device offers.
                if (backendIt->second->enumDevices(uint32_t(index + 1), devices) < 0) continue;
                for (const auto& entry : devices) {
                    if (entry.deviceId != deviceId) continue;
                    // Added without the default flag; that flag moves in onDefaultDeviceChanged,
                    // which has its own event.
                    added[index] = addDevice(backendName, deviceId, entry.displayName, index, false, false);
                    break;
                }
            }
        }
    }
    // Connections may still be assigned to this device from before it went away; this opens it
    // again for them. It comes after the block because reopenDevice takes m_Lock itself.
    reopenDevice(backendName, deviceId, false);
    for (int index = 0; index < 2; ++index)
        if (added[index]) collectNotification(notifications, backendName, index);
}

void SoundDeviceManager::onDeviceRemoved(const std::string& backendName, const std::string& deviceId,
                                         Notifications& notifications) {
    // Each direction is closed and reported lost first, and the record leaves the table only
    // afterwards, because closeDevice needs it. Waiting and reporting happen outside m_Lock.
    for (int index = 0; index < 2; ++index) {
        bool closed = false;
        {
            std::unique_lock<std::shared_mutex> lock(m_Lock);
            auto record = findRecordLocked(backendName, deviceId);
            if (record && record->m_Info[index].m_Open) {
                closeDevice(backendName, deviceId, index, record);
                closed = true;
            }
        }
        if (closed) {
            waitForClosedDevices();
            onDeviceLost(backendName, deviceId, index);
        }
    }
    // The listeners hear only about directions the device offered: unplugging a pure microphone
    // changes the capture list alone.
    bool offeredPlayback = false, offeredCapture = false;
    {
        std::unique_lock<std::shared_mutex> lock(m_Lock);
        removeDevice(backendName, deviceId, offeredPlayback, offeredCapture);
    }
    if (offeredPlayback) collectNotification(notifications, backendName, MODE_PLAYBACK);
    if (offeredCapture) collectNotification(notifications, backendName, MODE_CAPTURE);
}

bool SoundDeviceManager::removeDevice(const std::string& modeName, const std::string& deviceId,
                                      bool& offeredPlayback, bool& offeredCapture) {
    offeredPlayback = offeredCapture = false;
    auto modeIt = m_SoundDeviceModes.find(modeName);
    if (modeIt == m_SoundDeviceModes.end()) return false;
    auto it = modeIt->second.find(deviceId);
    if (it == modeIt->second.end()) return false;
    // Read before the erase, which may destroy the record. The mode's table stays even if it is
    // now empty, so getModeList still names the backend.
    offeredPlayback = it->second->m_Info[MODE_PLAYBACK].m_Supported;
    offeredCapture = it->second->m_Info[MODE_CAPTURE].m_Supported;
    modeIt->second.erase(it);
    return true;
}

uint32_t SoundDeviceManager::reopenDevice(const std::string& modeName, const std::string& deviceId, bool onlyOpen) {
    // Each direction is handled on its own. With onlyOpen, only streams that are open now are
    // closed and opened again. Without it, a direction that is closed but still assigned to a
    // connection is opened too, which is the case when a device comes back.
    for (int index = 0; index < 2; ++index) {
        bool wasOpen = false, opened = false;
        uint32_t context = 0;
        {
            std::unique_lock<std::shared_mutex> lock(m_Lock);
            auto record = findRecordLocked(modeName, deviceId);
            // A custom device has no backend behind it: closing and opening
            // it through one would fail and report the application's device
            // lost while the application still feeds it.
            if (!record || record->m_IsCustom) continue;
            wasOpen = record->m_Info[index].m_Open;
            if (wasOpen) {
                closeDevice(modeName, deviceId, index, record);
                // The old stream must be gone before the same device is opened again, or the open
                // could find the device busy.
                waitForClosedDevices();
                opened = openDevice(modeName, deviceId, index, context, record) == sounderr::OK;
            } else {
                if (onlyOpen) continue;
                const bool inUse = index == MODE_CAPTURE ? m_CaptureManager->isDeviceInUse(modeName, deviceId)
                                                         : m_PlaybackManager->isDeviceInUse(modeName, deviceId);
                if (!inUse) continue;
                opened = openDevice(modeName, deviceId, index, context, record) == sounderr::OK;
            }
            // The device may come back with another rate or channel count, so the capture manager
            // is told the new format before the stream starts. As elsewhere, at most two channels
            // are announced.
            if (opened && index == MODE_CAPTURE) {
                const auto& instance = record->m_Info[MODE_CAPTURE].m_Instance;
                m_CaptureManager->setDeviceFormat(modeName, deviceId, instance->m_SampleRate,
                                                  std::min<uint32_t>(instance->m_Channels, 2));
            }
        }
        // Connections are told only about a change: open before and now closed is a loss, closed
        // before and now open is a return. A stream that was closed and reopened with success
        // reports neither. These calls and startDevice stand outside the locked block because
        // startDevice takes m_Lock.
        if (wasOpen && !opened) onDeviceLost(modeName, deviceId, index);
        if (opened) {
            startDevice(modeName, deviceId, index, context, true);
            if (!wasOpen) onDeviceRestored(modeName, deviceId, index);
        }
    }
    return 0;
}

uint32_t SoundDeviceManager::onDefaultDeviceChanged(const std::string& backendName, const std::string& deviceId,
                                                    int playOrCap, Notifications& notifications) {
    {
        // First part: the default flag moves in the table. An unknown device ends the call with no
        // notification. The old flag is cleared before the new one is set, so an event that names
        // the current default again leaves it set.
        std::unique_lock<std::shared_mutex> lock(m_Lock);
        auto& table = m_SoundDeviceModes[backendName];
        auto it = table.find(deviceId);
        if (it == table.end()) return 0;
        SoundDeviceEntry current = findDefaultDevice(playOrCap, backendName);
        if (!current.deviceId.empty()) {
            auto old = table.find(current.deviceId);
            if (old != table.end()) old->second->m_Info[playOrCap].m_IsDefault = false;
        }
        it->second->m_Info[playOrCap].m_IsDefault = true;
    }
    collectNotification(notifications, backendName, playOrCap);

    // Second part: connections that follow the default are moved to the new device. The lock was
    // released in between, so the mode here and the record further down are looked up again.
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (!m_SoundDeviceModes.count(backendName)) return 0;
    std::string followed;
    // Fills in the ID of the device the followers use so far. Zero means that no connection
    // follows the default in this mode, and then no stream is touched.
    const int follows = playOrCap == MODE_CAPTURE ? m_CaptureManager->getFollowedDefaultDevice(backendName, followed)
                                                  : m_PlaybackManager->getFollowedDefaultDevice(backendName, followed);
    if (!follows) return 0;
    const int fixedInUse = playOrCap == MODE_CAPTURE ? m_CaptureManager->isDeviceFixedInUse(backendName, followed)
                                                     : m_PlaybackManager->isDeviceFixedInUse(backendName, followed);
    // The old device stays open if some connection chose it by name; otherwise it is closed before
    // the new one is opened.
    if (!fixedInUse) {
        auto oldRecord = findRecordLocked(backendName, followed);
        if (oldRecord) {
            closeDevice(backendName, followed, playOrCap, oldRecord);
            waitForClosedDevices();
        }
    }
    auto record = findRecordLocked(backendName, deviceId);
    if (!record) return 0;
    bool openedHere = false;
    uint32_t context = 0;
    // The new default may already be open for a connection that picked it by name; then its stream
    // is simply shared.
    if (!record->m_Info[playOrCap].m_Open) {
        int busy = 0;
        // Only a busy device is tried again, at most 40 times with 5 ms between, about 200 ms of
        // sleep in all. Another error or success ends the loop. Each failed openDevice has given
        // its context back, so the attempts do not use up numbers.
        for (int attempt = 0; attempt < soundconst::kBusyOpenAttempts; ++attempt) {
            uint32_t r = openDevice(backendName, deviceId, playOrCap, context, record);
            if (r == sounderr::DEVICE_BUSY) {
                ++busy;
                std::this_thread::sleep_for(std::chrono::milliseconds(soundconst::kBusyOpenSleepMs));
                continue;
            }
            openedHere = r == sounderr::OK;
            break;
        }
        // Logged only if all attempts found the device busy; 39 busy answers followed by a success
        // leave no line.
        if (busy == soundconst::kBusyOpenAttempts)
            soundlog::write("Could not open busy device", soundlog::ERROR, kChannel);
    }
    // Asked of the record, so it is true both for a stream opened just now and for one that was
    // open before.
    const bool isOpen = record->m_Info[playOrCap].m_Open;
    SoundConnection lostCapture = nullptr;
    if (playOrCap == MODE_CAPTURE) {
        const auto& instance = record->m_Info[MODE_CAPTURE].m_Instance;
        const uint32_t rate = (isOpen && instance) ? instance->m_SampleRate : soundconst::kVoiceRate;
        const uint32_t channels = (isOpen && instance) ? std::min<uint32_t>(instance->m_Channels, 2) : 1;
        m_CaptureManager->switchDefaultDevice(backendName, deviceId, followed, lostCapture, rate, channels);
    } else {
        m_PlaybackManager->switchDefaultDevice(backendName, deviceId, followed);
    }
    // The calls into the client library and startDevice follow without the table lock; startDevice
    // takes it again itself.
    lock.unlock();
    if (lostCapture && m_Library) {
        m_Library->setClientSelfVariableAsInt(lostCapture, soundconst::kInputHardwareVariable, 0);
        m_Library->flushClientSelfUpdates(lostCapture);
    }
    if (!isOpen) {
        onDeviceLost(backendName, deviceId, playOrCap);
    } else {
        onDeviceRestored(backendName, deviceId, playOrCap);
        // Only a stream opened in this call needs a start. Echo is paired again because the new
        // stream has a context of its own.
        if (openedHere) startDevice(backendName, deviceId, playOrCap, context, true);
    }
    return 0;
}

// Callers must have released m_Lock. Capture concerns at most one connection, playback every
// connection that uses the device. Without a client library the capture manager is still told,
// while the playback side has no one to inform.
uint32_t SoundDeviceManager::onDeviceLost(const std::string& modeName, const std::string& deviceId, int playOrCap) {
    if (playOrCap == MODE_CAPTURE) {
        // Only asking which connection captures from the device would leave
        // that connection's capture stage standing on a device that is gone:
        // a transmission running at the unplug never ended (the own talk
        // status stayed "talking"), and activating the capture again reported
        // success, input hardware on, with no device behind it.
        SoundConnection connection = nullptr;
        m_CaptureManager->deviceLost(modeName, deviceId, connection);
        if (connection && m_Library) {
            // The variable records that the connection's input hardware is off, and the flush
            // passes the change on right away.
            m_Library->setClientSelfVariableAsInt(connection, soundconst::kInputHardwareVariable, 0);
            m_Library->flushClientSelfUpdates(connection);
        }
    } else if (m_Library) {
        std::list<SoundConnection> connections;
        m_PlaybackManager->getConnectionsUsingDevice(modeName, deviceId, connections);
        for (SoundConnection connection : connections) m_Library->onPlaybackDeviceLost(connection);
    }
    return 0;
}

// The counterpart of onDeviceLost. For capture, the manager names the connection that lost the
// device and the library activates its capture again; for playback, each connection using the
// device is informed.
uint32_t SoundDeviceManager::onDeviceRestored(const std::string& modeName, const std::string& deviceId,
                                              int playOrCap) {
    if (playOrCap == MODE_CAPTURE) {
        SoundConnection connection = nullptr;
        m_CaptureManager->deviceRestored(modeName, deviceId, connection);
        if (connection && m_Library) m_Library->doActivateCaptureDevice(connection);
    } else if (m_Library) {
        std::list<SoundConnection> connections;
        m_PlaybackManager->getConnectionsUsingDevice(modeName, deviceId, connections);
        for (SoundConnection connection : connections) m_Library->onPlaybackDeviceRestored(connection);
    }
    return 0;
}
