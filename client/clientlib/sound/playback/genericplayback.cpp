/*
 * Plays the voices and wave files of registered connections, keeping one SenderContext record per
 * PlaybackConnection. addSender and startWave attach sources to a record, fillConnectionBuffer
 * mixes the record into an output buffer, and runPass, repeated by the playback thread, takes out
 * finished sources and completes graceful shutdowns. Locks nest in the order m_MainLock,
 * m_MapLock, record m_Lock; the fill skips the first, so a thread holding only the main lock does
 * not stall mixing. Talk and shutdown reports to a connection are queued in m_Calls and run after
 * the main lock is released.
 */
#include "client/clientlib/sound/playback/genericplayback.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "client/clientlib/sound/playback/decodebase.h"
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/playbackconnection.h"
#include "client/clientlib/sound/playback/playbackconstants.h"
#include "client/clientlib/sound/playback/playbackservices.h"
#include "client/clientlib/sound/playback/sendercontext.h"
#include "client/clientlib/sound/playback/senderdata.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"
#include "client/clientlib/sound/playback/waveplaydata.h"
#include "common/time/threadspawn.h"

namespace {
const char* const kWord = "GenericPlayback";
using namespace playback_error;

// Playbacks whose handler calls wait on this thread (DeferHandlerCalls).
thread_local std::vector<const GenericPlayback*> t_Deferring;

// The list can name the same playback more than once when deferrals nest, so one remaining entry
// is enough to keep its calls waiting.
bool callsDeferredHere(const GenericPlayback* playback) {
    return std::find(t_Deferring.begin(), t_Deferring.end(), playback) != t_Deferring.end();
}

float vectorLength(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Stores a unit vector: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A null or zero-length
// input takes the fallback, which also avoids dividing by zero.
void storeDirection(const float* given, const float fallback[3], float out[3]) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (given) v[0] = given[0], v[1] = given[1], v[2] = given[2];
    const float len = vectorLength(v);
    if (len == 0.0f) {
        out[0] = fallback[0], out[1] = fallback[1], out[2] = fallback[2];
    } else {
        out[0] = v[0] / len, out[1] = v[1] / len, out[2] = v[2] / len;
    }
}
}  // namespace

// The lock is recursive, so public methods may call each other while holding it. m_MainDepth
// changes only while the lock is held and therefore counts the holds of the owning thread alone.
GenericPlayback::MainLockGuard::MainLockGuard(GenericPlayback& playback) : m_Playback(playback), m_Held(true) {
    m_Playback.m_MainLock.lock();
    ++m_Playback.m_MainDepth;
}

GenericPlayback::MainLockGuard::~MainLockGuard() { release(); }

// May be called early; the destructor then finds m_Held false and does nothing, so the lock is
// given back exactly once.
void GenericPlayback::MainLockGuard::release() {
    if (!m_Held) return;
    m_Held = false;
    // Read before the unlock, because afterwards another thread may already be changing the depth.
    const bool outermost = --m_Playback.m_MainDepth == 0;
    m_Playback.m_MainLock.unlock();
    // Queued handler calls run only once this thread holds no playback lock.
    if (outermost && !callsDeferredHere(&m_Playback)) m_Playback.m_Calls.drain();
}

// Holds back the handler calls of this playback on the current thread. The destructor drains
// without looking at m_MainDepth, so such a scope has to enclose the main lock guards rather than
// sit inside one, or the calls would run under the lock.
GenericPlayback::DeferHandlerCalls::DeferHandlerCalls(GenericPlayback& playback) : m_Playback(playback) {
    t_Deferring.push_back(&playback);
}

GenericPlayback::DeferHandlerCalls::~DeferHandlerCalls() {
    auto it = std::find(t_Deferring.rbegin(), t_Deferring.rend(), &m_Playback);
    // Removes the newest matching entry. A reverse iterator's base lies one element further on, so
    // next(it).base() names the found element itself: in {A, B, A} a search for A erases index 2.
    if (it != t_Deferring.rend()) t_Deferring.erase(std::next(it).base());
    if (!callsDeferredHere(&m_Playback)) m_Playback.m_Calls.drain();
}

// The thread starts in the body, when the members it uses are already constructed. Without it,
// passes happen only when runPass is called directly.
GenericPlayback::GenericPlayback(const PlaybackHooks& hooks, bool startThread)
    : m_Hooks(hooks), m_SampleRate(playback_constants::kSampleRate) {
    if (startThread) m_Thread = std::thread(ThreadSpawn<GenericPlayback>{this, &GenericPlayback::playbackThreadLoop});
}

GenericPlayback::~GenericPlayback() {
    // Set before the wake, so that the woken thread sees it and leaves its loop. The join comes
    // before the map is emptied, so no pass runs beside the cleanup.
    m_Stop = true;
    wakeThread();
    if (m_Thread.joinable()) m_Thread.join();
    std::vector<PlaybackConnection*> left;
    {
        MainLockGuard lock(*this);
        PB_ASSERT(m_SenderContextMap.empty(), kWord);
        // The keys are copied first because unregisterDevice erases from the map, which would
        // invalidate an iterator walking it.
        for (auto& entry : m_SenderContextMap) left.push_back(entry.first);
    }
    // Release what a missing unregister left behind instead of leaking it.
    for (PlaybackConnection* h : left) unregisterDevice(h);
    m_Calls.drain();
}

void GenericPlayback::setWaveReaderFactory(WaveReaderFactory factory) {
    MainLockGuard lock(*this);
    m_WaveReaderFactory = std::move(factory);
}

// Returns a shared owner, so the record outlives the lock even if the connection is unregistered
// meanwhile. The plain lock guard leaves m_MainDepth alone and never triggers a drain of the
// queued calls.
std::shared_ptr<SenderContext> GenericPlayback::findSenderContext(PlaybackConnection* handler) {
    std::lock_guard<std::recursive_mutex> guard(m_MainLock);
    auto it = m_SenderContextMap.find(handler);
    return it == m_SenderContextMap.end() ? nullptr : it->second;
}

// Computes 10^(dB/20) as the root of a power ratio: 20 dB gives sqrt(10^2) = 10, 0 dB gives 1. On
// refusal *result is left as it was.
uint32_t GenericPlayback::deciBellToVolume(float dB, float* result) {
    // NaN fails every comparison: refused here like a value above the range, or
    // it would reach a channel volume (a server property can read "nan").
    if (!(dB <= 30.0f)) {
        std::ostringstream text;
        text << "deciBellToVolume invalid value " << dB;
        pbsvc::log(text.str(), pbsvc::WARNING, kWord, 0);
        return invalid_parameter_size;
    }
    // The bottom of the range is treated as silence, so -40 dB yields exactly 0 and not 0.01;
    // volumeToDeciBell maps 0 back to -40.
    if (dB <= -40.0f) {
        *result = 0.0f;
    } else {
        *result = static_cast<float>(std::sqrt(std::pow(10.0, static_cast<double>(dB) * 0.1)));
    }
    return ok;
}

// Inverse of deciBellToVolume; the divisor is ln 10, which turns the natural logarithm into a
// decimal one. A factor of 0.5 gives 10 * ln(0.25) / 2.3026, about -6.02 dB. Zero is handled first
// because its logarithm is not finite.
float GenericPlayback::volumeToDeciBell(float factor) {
    if (factor == 0.0f) return -40.0f;
    const float square = factor * factor;
    const float logarithm = std::log(square);
    return static_cast<float>(10.0 * static_cast<double>(logarithm) / 2.30258509299);
}

// Reads the leading number only, so "6 dB" gives 6 without failing. Empty or non-numeric text sets
// *failed, which may be null, and returns 0.
float GenericPlayback::parseFloat(const std::string& text, bool* failed) {
    std::istringstream in(text);
    float value = 0.0f;
    in >> value;
    if (failed) *failed = in.fail();
    return value;
}

void GenericPlayback::postStopped(const std::shared_ptr<SenderContext>& record, uint16_t clientId, bool whisper) {
    // A weak reference keeps a queued report from prolonging the connection's life; if it is gone
    // by the time the queue drains, the report is dropped.
    std::weak_ptr<PlaybackConnection> ref = record->m_HandlerRef;
    m_Calls.post([ref, clientId, whisper] {
        if (auto handler = ref.lock()) handler->clientStoppedTalking(clientId, whisper);
    });
}

// Returns false, leaving nothing behind, for a volume above 30 dB, a null handler or decoder, or a
// connection that is unregistered or deactivated.
bool GenericPlayback::addSender(PlaybackConnection* handler, uint64_t handlerId, int32_t senderKey,
                                float volumeModifierDb, bool prioritySpeaker, std::shared_ptr<DecodeBase> decoder, bool,
                                int32_t bufferTimeMs) {
    float volume = 1.0f;
    if (deciBellToVolume(volumeModifierDb, &volume) != ok) return false;
    if (!handler || !decoder) return false;
    // The sign of the key separates whispering from normal speech: 7 is client 7 talking, -7 is
    // the same client whispering. One client can thus have two senders at once.
    const uint16_t clientId = static_cast<uint16_t>(senderKey < 0 ? -senderKey : senderKey);
    const bool whisper = senderKey < 0;
    // Asked before any playback lock is taken, and the talk report below is
    // queued until the main lock is released: both take the handler's model
    // lock, and the handler holds that lock while it calls into the playback
    // (the server's dimming value at login), so a voice packet's thread here
    // and the login's thread there would each wait for the other's lock.
    float position[3] = {0.0f, 0.0f, 0.0f};
    handler->getInfos3D(position, clientId);

    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    // Checked only now, under the lock, since the connection may have been unregistered or
    // deactivated while its position was being asked for.
    if (it == m_SenderContextMap.end() || it->second->m_Deactivated) return false;
    std::shared_ptr<SenderContext> record = it->second;

    auto sender = std::make_unique<SenderData>(record.get(), std::move(decoder), senderKey, prioritySpeaker,
                                               static_cast<int32_t>(m_SampleRate), bufferTimeMs, m_DecodeManager,
                                               handlerId);
    sender->m_Channel.setVolume(volume, true);
    if (m_Hooks.onEditPlaybackVoiceDataEvent) {
        // The hook is copied into the callback, so the sender does not depend on m_Hooks later.
        // The callback is installed only when a hook exists.
        auto hook = m_Hooks.onEditPlaybackVoiceDataEvent;
        sender->m_PlaybackHook = [hook, handlerId, clientId](int16_t* samples, int32_t frames, int32_t channels) {
            hook(handlerId, clientId, samples, frames, channels);
        };
    }
    if (m_Hooks.onEditPostProcessVoiceDataEvent) {
        auto hook = m_Hooks.onEditPostProcessVoiceDataEvent;
        sender->m_Channel.setPostPlacementCallback([hook, handlerId, clientId](int16_t* samples, int32_t frames,
                                                                               int32_t channels,
                                                                               const uint32_t* speakers, uint32_t,
                                                                               uint32_t* fillMask) {
            hook(handlerId, clientId, samples, frames, channels, speakers, fillMask);
        });
    }
    if (m_Hooks.onCustom3dRolloffCalculationClientEvent) {
        auto hook = m_Hooks.onCustom3dRolloffCalculationClientEvent;
        sender->m_Channel.setRolloffCallback(
            [hook, handlerId, clientId](float distance, float* v) { hook(handlerId, clientId, distance, v); });
    }
    sender->m_Channel.set3DPosition(position);
    {
        // The fill takes this lock too, so it never meets a channel that is linked into a mixer
        // but not yet active or listed.
        std::lock_guard<std::recursive_mutex> recordLock(record->m_Lock);
        if (prioritySpeaker) addPrioritySpeaker(*record, &sender->m_Channel);
        else record->m_OrdinaryVoiceMixer.addChannel(&sender->m_Channel);
        sender->m_Channel.setActive(true);
        // The list owns the raw pointer from here. It is freed either by deactivatePlayback or by
        // runPass, which takes it over into a unique_ptr.
        record->m_SenderList.insert(sender.release());
    }
    wakeThread();
    std::weak_ptr<PlaybackConnection> ref = record->m_HandlerRef;
    m_Calls.post([ref, clientId, whisper] {
        if (auto h = ref.lock()) h->clientStartedTalking(clientId, whisper);
    });
    return true;
}

// Volumes are converted from the mixers' linear factors back to dB, so a muted mixer reads -40.
// With a null result the call only checks the connection and the name.
uint32_t GenericPlayback::getPlaybackConfigValueAsFloat(PlaybackConnection* handler, const std::string& name,
                                                        float* result) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    SenderContext& record = *it->second;
    std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
    if (name == "volume_modifier") {
        if (result) *result = volumeToDeciBell(record.m_VoiceMixer.getVolume());
    } else if (name == "volume_factor_wave") {
        if (result) *result = volumeToDeciBell(record.m_WaveMixer.getVolume());
    } else if (name == "mono_speaker_destination") {
        // Reading one mixer is enough, as setPlaybackConfigValue gives the same destination to all
        // three.
        if (result) *result = static_cast<float>(record.m_OrdinaryVoiceMixer.getMonoSpeakerDestination());
    } else {
        pbsvc::log("Tried to get value with an invalid ident", pbsvc::ERROR, kWord, 0);
        return invalid_parameter;
    }
    return ok;
}

// Volumes arrive as dB text and are stored as linear factors. Parsing and range checks come before
// any mixer is touched, so a refused value leaves the old setting in force.
uint32_t GenericPlayback::setPlaybackConfigValue(PlaybackConnection* handler, const std::string& name,
                                                 const std::string& value) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    SenderContext& record = *it->second;
    if (name == "volume_modifier" || name == "volume_factor_wave") {
        bool failed = false;
        const float dB = parseFloat(value, &failed);
        if (failed) return convert_error;
        float factor = 1.0f;
        const uint32_t e = deciBellToVolume(dB, &factor);
        if (e != ok) return e;
        std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
        if (name == "volume_modifier") {
            // The change is immediate only while the connection has neither speakers nor waves.
            // The wave volume below depends on waves alone.
            const bool immediate = record.m_WaveMap.empty() && record.m_SenderList.empty();
            record.m_VoiceMixer.setVolume(factor, immediate);
        } else {
            record.m_WaveMixer.setVolume(factor, record.m_WaveMap.empty());
        }
        return ok;
    }
    if (name == "mono_speaker_destination") {
        // Only these one-character strings pass, so the subtraction below yields 0 to 2; "02" is
        // refused.
        if (value != "0" && value != "1" && value != "2") return invalid_parameter;
        const uint32_t destination = static_cast<uint32_t>(value[0] - '0');
        std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
        record.m_OrdinaryVoiceMixer.setMonoSpeakerDestination(destination);
        record.m_PriorityVoiceMixer.setMonoSpeakerDestination(destination);
        record.m_WaveMixer.setMonoSpeakerDestination(destination);
        return ok;
    }
    pbsvc::log("Tried to set value with an invalid ident", pbsvc::ERROR, kWord, 0);
    return invalid_parameter;
}

// Moves the client's channels between the ordinary and the priority mixer. A client without a
// sender is no error and still returns ok.
uint32_t GenericPlayback::setClientPrioritySpeaker(PlaybackConnection* handler, uint16_t clientId, bool on) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    SenderContext& record = *it->second;
    for (SenderData* s : record.m_SenderList) {
        // The loop goes on after a match, because speech and whisper of one client are separate
        // senders. Those already in the wanted state are skipped, or their channel would be
        // removed from a mixer it is not in.
        if (s->clientId() != clientId || s->m_PrioritySpeaker == on) continue;
        // This flag decides which mixer a channel is later removed from, in runPass and
        // deactivatePlayback, so it has to change together with the move below.
        s->m_PrioritySpeaker = on;
        std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
        if (on) {
            record.m_OrdinaryVoiceMixer.removeChannel(&s->m_Channel);
            addPrioritySpeaker(record, &s->m_Channel);
        } else {
            removePrioritySpeaker(record, &s->m_Channel);
            record.m_OrdinaryVoiceMixer.addChannel(&s->m_Channel);
        }
    }
    return ok;
}

// Affects only senders that exist now and remembers nothing; a sender created later takes the
// modifier passed to addSender.
uint32_t GenericPlayback::setClientVolumeModifier(PlaybackConnection* handler, uint16_t clientId, float dB) {
    float factor = 1.0f;
    const uint32_t e = deciBellToVolume(dB, &factor);
    if (e != ok) return e;
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    SenderContext& record = *it->second;
    for (SenderData* s : record.m_SenderList) {
        if (s->clientId() != clientId) continue;
        std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
        s->m_Channel.setVolume(factor, false);
    }
    return ok;
}

// Returns a linear factor, not dB. An unregistered connection gives 0, the same value as a dimming
// of -40 dB or less.
float GenericPlayback::getPrioritySpeakerDimFactor(PlaybackConnection* handler) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return 0.0f;
    std::lock_guard<std::recursive_mutex> recordLock(it->second->m_Lock);
    return it->second->m_PriorityDimFactor;
}

uint32_t GenericPlayback::setPrioritySpeakerDimmModificator(PlaybackConnection* handler, float dB) {
    float factor = 1.0f;
    const uint32_t e = deciBellToVolume(dB, &factor);
    if (e != ok) return e;
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    SenderContext& record = *it->second;
    std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
    record.m_PriorityDimFactor = factor;
    // The ordinary voices are dimmed at once only while a priority speaker is sending; otherwise
    // their volume stays and only the factor is stored.
    if (record.m_NumberSendingPrioritySpeakers != 0) record.m_OrdinaryVoiceMixer.setVolume(factor, false);
    return ok;
}

// The handle is thrown away, so the caller cannot pause or close this wave; it also gets no
// rolloff hook.
uint32_t GenericPlayback::playWaveFile(PlaybackConnection* handler, const std::string& fileNameUtf8) {
    uint64_t handle = 0;
    return startWave(handler, fileNameUtf8, false, &handle, false, 0);
}

uint32_t GenericPlayback::playWaveFileHandle(PlaybackConnection* handler, const std::string& fileNameUtf8, bool loop,
                                             uint64_t* waveHandle, uint64_t handlerId) {
    return startWave(handler, fileNameUtf8, loop, waveHandle, true, handlerId);
}

uint32_t GenericPlayback::startWave(PlaybackConnection* handler, const std::string& fileName, bool loop,
                                    uint64_t* handleOut, bool withHandle, uint64_t handlerId) {
    if (!handleOut) return invalid_parameter;
    if (!handler) return invalid_server_connection_handler_id;
    // A connection that is shutting down accepts no new waves, or its drain could be put off again
    // and again. The handler is asked before the main lock is taken, as in addSender.
    if (handler->getPlaybackShutdownStartTime() != 0) return internal_playback;
    if (!pbsvc::isRegularFile(fileName)) return file_not_found;

    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    std::shared_ptr<SenderContext> record = it->second;
    // Only one-shot requests are refused at the limit, but the map size they are measured against
    // includes looping waves.
    if (!loop && record->m_WaveMap.size() >= playback_constants::kMaxWavesPlayedOnce)
        return playback_constants::kWaveLimitError;
    // Handles count up per connection and are not reused. The caller's variable is already written
    // if a later step fails, so only the return code tells whether the wave exists.
    const uint64_t handle = ++record->m_LastWaveHandle;
    *handleOut = handle;
    RolloffCallback rolloff;
    if (withHandle && m_Hooks.onCustom3dRolloffCalculationWaveEvent) {
        auto hook = m_Hooks.onCustom3dRolloffCalculationWaveEvent;
        rolloff = [hook, handlerId, handle](float distance, float* v) { hook(handlerId, handle, distance, v); };
    }
    // A missing factory and a factory that cannot open the file both end as internal_playback.
    std::unique_ptr<WaveReaderBase> reader = m_WaveReaderFactory ? m_WaveReaderFactory(fileName) : nullptr;
    if (!reader) return internal_playback;
    auto wave = std::make_shared<WavePlayData>(std::move(reader), record, handle, std::move(rolloff), loop);
    // The header read is requested first; a wave whose request fails never
    // enters the map (its handle stays used).
    const uint32_t result = wave->start();
    if (result != ok) {
        std::lock_guard<std::recursive_mutex> recordLock(record->m_Lock);
        wave->close();
        return result;
    }
    {
        std::lock_guard<std::recursive_mutex> recordLock(record->m_Lock);
        record->m_WaveMap[handle] = wave;
    }
    wakeThread();
    return ok;
}

// Hands out a shared owner, so the wave stays valid after the record lock is released here.
std::shared_ptr<WavePlayData> GenericPlayback::findWave(SenderContext& record, uint64_t waveHandle) {
    std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
    auto w = record.m_WaveMap.find(waveHandle);
    return w == record.m_WaveMap.end() ? nullptr : w->second;
}

uint32_t GenericPlayback::pauseWaveFileHandle(PlaybackConnection* handler, uint64_t waveHandle, bool pause) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    // An unknown handle is not an error: a pass may have removed the finished wave just before
    // this call.
    if (auto wave = findWave(*it->second, waveHandle)) wave->setPaused(pause);
    return ok;
}

uint32_t GenericPlayback::closeWaveFileHandle(PlaybackConnection* handler, uint64_t waveHandle) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    std::shared_ptr<WavePlayData> wave;
    {
        std::lock_guard<std::recursive_mutex> recordLock(it->second->m_Lock);
        auto w = it->second->m_WaveMap.find(waveHandle);
        if (w != it->second->m_WaveMap.end()) {
            // This extra reference keeps the erase from destroying the wave under the record lock;
            // it is dropped further down, with only the main lock still held by this method.
            wave = w->second;
            wave->close();
            it->second->m_WaveMap.erase(w);
        }
    }
    // Speech replaces a wave this way on a tab that is being closed; when it
    // was the last thing playing, only the next pass can complete the
    // shutdown (the new text is refused while it runs).
    if (wave) noteRemovedOutsidePass(handler);
    wave.reset();
    return ok;
}

uint32_t GenericPlayback::set3DWaveAttributes(PlaybackConnection* handler, uint64_t waveHandle, const float* position) {
    // A null position is refused here, while set3DListenerAttributes reads null as the origin.
    if (!position) return invalid_parameter;
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    if (auto wave = findWave(*it->second, waveHandle)) wave->set3DPosition(position);
    return ok;
}

// A second registration of the same connection is refused and leaves the existing record
// untouched.
uint32_t GenericPlayback::registerDevice(const std::shared_ptr<PlaybackConnection>& handler) {
    if (!handler) return undefined;
    MainLockGuard lock(*this);
    if (m_SenderContextMap.count(handler.get())) {
        pbsvc::log("registerDevice() ServerConnection already registered", pbsvc::ERROR, kWord, 0);
        return undefined;
    }
    auto record = std::make_shared<SenderContext>(handler, this, m_SampleRate);
    // Changes to the map hold both the main lock and this one exclusively, so a reader needs just
    // one of them. The record is built beforehand to keep fills blocked only for the insertion.
    std::unique_lock<std::shared_mutex> mapLock(m_MapLock);
    m_SenderContextMap.emplace(handler.get(), std::move(record));
    return ok;
}

// Stops all speakers and waves but keeps the connection registered. The flag is set first, so
// addSender refuses new speakers until activatePlayback clears it.
uint32_t GenericPlayback::deactivatePlayback(PlaybackConnection* handler) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    std::shared_ptr<SenderContext> record = it->second;
    record->m_Deactivated = true;
    bool removed = false;
    // Takes one sender per round, so that the record lock is free while the sender is deleted and
    // its decoder removed.
    while (true) {
        SenderData* s;
        std::shared_ptr<DecodeBase> decoder;
        {
            std::lock_guard<std::recursive_mutex> recordLock(record->m_Lock);
            if (record->m_SenderList.empty()) break;
            s = *record->m_SenderList.begin();
            postStopped(record, s->clientId(), s->isWhisper());
            record->m_SenderList.erase(record->m_SenderList.begin());
            // A sender its fill already marked finished is stopped here, so it
            // must not be reached again through the finished-senders list.
            record->m_FinishedSenders.remove(s);
            // The channel has to leave its mixer before the sender is deleted, or the next fill
            // would reach freed memory.
            if (s->m_PrioritySpeaker) removePrioritySpeaker(*record, &s->m_Channel);
            else record->m_OrdinaryVoiceMixer.removeChannel(&s->m_Channel);
            // The decoder and the key are copied out because removeDecoder needs them after the
            // sender is gone.
            decoder = s->m_Decoder;
        }
        const int32_t key = s->m_SenderKey;
        removed = true;
        delete s;
        if (m_DecodeManager) m_DecodeManager->removeDecoder(record->m_HandlerId, key, true, decoder.get());
    }
    std::vector<std::shared_ptr<WavePlayData>> waves;
    {
        std::lock_guard<std::recursive_mutex> recordLock(record->m_Lock);
        for (auto& entry : record->m_WaveMap) {
            entry.second->close();
            // The waves are collected so that clearing the map does not destroy them under the
            // record lock.
            waves.push_back(entry.second);
        }
        record->m_WaveMap.clear();
    }
    removed = removed || !waves.empty();
    waves.clear();
    // A lost playback device ends every speaker and wave here, outside a pass.
    if (removed) noteRemovedOutsidePass(handler);
    return ok;
}

// Relies on the recursive main lock: deactivatePlayback takes it again, and nothing can be added
// between emptying the record and erasing it.
uint32_t GenericPlayback::unregisterDevice(PlaybackConnection* handler) {
    MainLockGuard lock(*this);
    const uint32_t e = deactivatePlayback(handler);
    if (e != ok) return e;
    std::shared_ptr<SenderContext> record;
    {
        // Waits for running fills, which hold this lock shared. No record lock may be held here,
        // since a fill takes the record lock while holding the map lock and both sides would wait
        // for each other.
        std::unique_lock<std::shared_mutex> mapLock(m_MapLock);
        auto it = m_SenderContextMap.find(handler);
        if (it == m_SenderContextMap.end()) return ok;
        // Moved out so that the record is not destroyed while the map lock blocks fills for other
        // connections.
        record = std::move(it->second);
        m_SenderContextMap.erase(it);
    }
    // Both containers are keyed by address, and a later connection may get the same one; a
    // leftover entry would be taken for its own.
    m_ShutdownReported.erase(handler);
    m_RemovedOutsidePass.erase(handler);
    record.reset();
    return ok;
}

// Only allows new speakers again; those ended by deactivatePlayback do not return.
uint32_t GenericPlayback::activatePlayback(PlaybackConnection* handler) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    it->second->m_Deactivated = false;
    return ok;
}

uint32_t GenericPlayback::fillConnectionBuffer(PlaybackConnection* handler, int16_t* buffer, int32_t frames, int32_t,
                                               const uint32_t*, uint32_t* fillMask, const SpeakerChannelInfo& layout) {
    // Held for the whole fill, which keeps unregisterDevice from erasing the record that the
    // reference below points to.
    std::shared_lock<std::shared_mutex> mapLock(m_MapLock);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    SenderContext& record = *it->second;
    std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
    record.m_RootMixer.fill(buffer, frames, &record.m_Listener, layout, fillMask, false);
    record.m_RootMixer.finishCycle();
    return ok;
}

// True once no speaker is left and the remaining waves all loop. A loop does not count, because
// waiting for it could hold up a shutdown without end: one loop alone is drained, a loop plus a
// one-shot wave is not.
bool GenericPlayback::isPlaybackDrained(PlaybackConnection* handler) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) {
        // Callers ask only for registered connections (the playback thread
        // checks under the same lock); nothing is left to drain.
        PB_ASSERT_TEXT(false, "false", kWord);
        return true;
    }
    SenderContext& record = *it->second;
    std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
    if (!record.m_SenderList.empty()) return false;
    for (auto& entry : record.m_WaveMap) {
        if (!entry.second->isLoop()) return false;
    }
    return true;
}

uint32_t GenericPlayback::set3DClientAttributes(PlaybackConnection* handler, uint16_t clientId) {
    float position[3] = {0.0f, 0.0f, 0.0f};
    // Asked before the main lock for the same reason as in addSender.
    if (handler) handler->getInfos3D(position, clientId);
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    SenderContext& record = *it->second;
    for (SenderData* s : record.m_SenderList) {
        if (s->clientId() != clientId) continue;
        std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
        s->m_Channel.set3DPosition(position);
    }
    return ok;
}

// Null arguments reset their part: position to the origin, forward to +z, up to +y.
uint32_t GenericPlayback::set3DListenerAttributes(PlaybackConnection* handler, const float* position,
                                                  const float* forward, const float* up) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    SenderContext& record = *it->second;
    // The fill reads the listener under this lock, so it never mixes with a half-updated one.
    std::lock_guard<std::recursive_mutex> recordLock(record.m_Lock);
    SoundRender3DInfo& l = record.m_Listener;
    for (int i = 0; i < 3; ++i) l.m_Position[i] = position ? position[i] : 0.0f;
    static const float kForward[3] = {0.0f, 0.0f, 1.0f};
    static const float kUp[3] = {0.0f, 1.0f, 0.0f};
    storeDirection(forward, kForward, l.m_Forward);
    storeDirection(up, kUp, l.m_Up);
    return ok;
}

uint32_t GenericPlayback::set3DSettings(PlaybackConnection* handler, float distanceFactor, float rolloffScale) {
    MainLockGuard lock(*this);
    auto it = m_SenderContextMap.find(handler);
    if (it == m_SenderContextMap.end()) return invalid_server_connection_handler_id;
    std::lock_guard<std::recursive_mutex> recordLock(it->second->m_Lock);
    it->second->m_Listener.m_DistanceFactor = distanceFactor;
    it->second->m_Listener.m_RolloffScale = rolloffScale;
    return ok;
}

// Works in two halves: under the main lock it unlinks finished speakers and waves and notes the
// candidates for shutdown, then it talks to the handlers without that lock. Since connections may
// unregister in between, the second half checks registration again before it changes or asks about
// one.
void GenericPlayback::runPass() {
    struct Retired {
        std::unique_ptr<SenderData> sender;
        std::weak_ptr<PlaybackConnection> handler;
        uint16_t clientId;
        bool whisper;
    };
    struct Candidate {
        std::weak_ptr<PlaybackConnection> handler;
        // Something of the connection left, in this pass or outside one since the last.
        bool retiredSomething;
        // An earlier pass already saw its graceful shutdown started.
        bool shutdownKnown;
    };
    std::vector<Retired> retire;
    std::map<PlaybackConnection*, Candidate> candidates;
    std::vector<std::shared_ptr<WavePlayData>> finishedWaves;
    // True for pass counts that are a multiple of kStaleCheckPasses, so the time limit is not
    // tested in each pass.
    const bool staleCheck = m_PassCounter % playback_constants::kStaleCheckPasses == 0;
    {
        MainLockGuard lock(*this);
        std::set<PlaybackConnection*> removedOutside;
        // Takes the noted removals and empties the set in one step; what is noted after this hold
        // waits for the next pass.
        removedOutside.swap(m_RemovedOutsidePass);
        for (auto& [key, record] : m_SenderContextMap) {
            bool retired = removedOutside.count(key) != 0;
            {
                std::lock_guard<std::recursive_mutex> recordLock(record->m_Lock);
                for (SenderData* s : record->m_FinishedSenders) {
                    // An entry no longer in the owning list is skipped, which prevents a second
                    // delete.
                    if (!record->m_SenderList.erase(s)) continue;
                    if (s->m_PrioritySpeaker) removePrioritySpeaker(*record, &s->m_Channel);
                    else record->m_OrdinaryVoiceMixer.removeChannel(&s->m_Channel);
                    retire.push_back({std::unique_ptr<SenderData>(s), record->m_HandlerRef, s->clientId(),
                                      s->isWhisper()});
                    retired = true;
                }
                record->m_FinishedSenders.clear();
                for (auto w = record->m_WaveMap.begin(); w != record->m_WaveMap.end();) {
                    if (w->second->isFinished()) {
                        w->second->close();
                        // Keeps the wave alive past the erase, so its destructor does not run
                        // inside this record lock.
                        finishedWaves.push_back(w->second);
                        w = record->m_WaveMap.erase(w);
                        retired = true;
                    } else {
                        if (w->second->hasChannel()) w->second->scheduleReadData();
                        ++w;
                    }
                }
            }
            // Every connection is looked at, so that a shutdown started since
            // the last pass is noticed even when nothing of it left.
            candidates[key] = {record->m_HandlerRef, retired, m_ShutdownReported.count(key) != 0};
        }
        // Waves are released while the main lock is held; their destructors
        // take the record lock on their own.
        finishedWaves.clear();
    }

    // Everything below talks to the connection handlers, with no playback lock held.
    std::set<PlaybackConnection*> drainCheck;
    std::set<PlaybackConnection*> stale;
    std::map<PlaybackConnection*, std::weak_ptr<PlaybackConnection>> refs;
    const uint64_t now = pbsvc::now();
    std::vector<PlaybackConnection*> newlyStarted;
    for (auto& [key, candidate] : candidates) {
        auto handler = candidate.handler.lock();
        if (!handler) continue;
        const uint64_t start = handler->getPlaybackShutdownStartTime();
        if (start == 0) continue;
        refs[key] = candidate.handler;
        // A shutdown seen for the first time is asked about once as well: its
        // handler may have completed it at its start already, and the thread
        // must not keep passing (and report it stale) for a completed one.
        if (candidate.retiredSomething || !candidate.shutdownKnown) drainCheck.insert(key);
        if (!candidate.shutdownKnown) newlyStarted.push_back(key);
        // A shutdown begun at 5000 is stale once the clock reaches 5000 + kStaleMs. A clock
        // reading below 5000 means it was set back, and counts as stale too, since the limit might
        // otherwise be reached far too late.
        if (staleCheck && (start + playback_constants::kStaleMs <= now || now < start)) stale.insert(key);
    }
    if (!newlyStarted.empty()) {
        MainLockGuard guard(*this);
        for (PlaybackConnection* key : newlyStarted) {
            // False marks a shutdown still waiting for its completion report. An existing entry is
            // not overwritten by emplace, so a true stays true.
            if (stillRegistered(key, refs[key])) m_ShutdownReported.emplace(key, false);
        }
    }
    for (Retired& r : retire) {
        std::weak_ptr<PlaybackConnection> ref = r.handler;
        const uint16_t clientId = r.clientId;
        const bool whisper = r.whisper;
        // Sent through the same queue as the started reports of addSender instead of being called
        // directly.
        m_Calls.post([ref, clientId, whisper] {
            if (auto h = ref.lock()) h->clientStoppedTalking(clientId, whisper);
        });
    }
    m_Calls.drain();
    retire.clear();
    for (PlaybackConnection* key : stale) {
        pbsvc::log("Stale gracefull playback detected, terminating forcefully", pbsvc::ERROR, kWord, 0);
        std::weak_ptr<PlaybackConnection> ref = refs[key];
        m_Calls.post([ref] {
            if (auto h = ref.lock()) h->reportPlaybackShutdownComplete();
        });
        markShutdownReported(key, ref);
        // Already reported by force, so the drain check must not report it a second time.
        drainCheck.erase(key);
    }
    for (PlaybackConnection* key : drainCheck) {
        bool drained;
        {
            // One hold for both: a connection that unregisters in between
            // must not be asked about.
            MainLockGuard guard(*this);
            // The order matters: isPlaybackDrained asserts that the connection is registered.
            drained = stillRegistered(key, refs[key]) && isPlaybackDrained(key);
        }
        if (!drained) continue;
        std::weak_ptr<PlaybackConnection> ref = refs[key];
        m_Calls.post([ref] {
            if (auto h = ref.lock()) h->reportPlaybackShutdownComplete();
        });
        markShutdownReported(key, ref);
    }
    m_Calls.drain();
    ++m_PassCounter;
}

// Tells the thread whether to keep passing. Unreported shutdowns count even with nothing left to
// play, and a looping or paused wave counts as long as it is in the map.
bool GenericPlayback::somethingPlays() {
    MainLockGuard lock(*this);
    for (auto& [key, reported] : m_ShutdownReported) {
        if (!reported) return true;
    }
    for (auto& [key, record] : m_SenderContextMap) {
        std::lock_guard<std::recursive_mutex> recordLock(record->m_Lock);
        if (!record->m_SenderList.empty() || !record->m_FinishedSenders.empty() || !record->m_WaveMap.empty())
            return true;
    }
    return false;
}

// Called with the main lock held, which guards the set. The wake lock is taken inside it; the
// thread loop never takes them the other way round.
void GenericPlayback::noteRemovedOutsidePass(PlaybackConnection* handler) {
    m_RemovedOutsidePass.insert(handler);
    wakeThread();
}

bool GenericPlayback::stillRegistered(PlaybackConnection* key, const std::weak_ptr<PlaybackConnection>& ref) const {
    auto it = m_SenderContextMap.find(key);
    if (it == m_SenderContextMap.end()) return false;
    // Neither reference ordering before the other means that both share one control block. This
    // also works for expired references, and the held weak reference keeps the old block from
    // being reused.
    const std::weak_ptr<PlaybackConnection>& own = it->second->m_HandlerRef;
    // The same object, not a newer connection that got the freed address.
    return !own.owner_before(ref) && !ref.owner_before(own);
}

// The entry is set to true rather than erased: somethingPlays stops counting it, while later
// passes still know the shutdown and do not take it for a new one.
void GenericPlayback::markShutdownReported(PlaybackConnection* key, const std::weak_ptr<PlaybackConnection>& ref) {
    MainLockGuard guard(*this);
    if (!stillRegistered(key, ref)) return;
    auto it = m_ShutdownReported.find(key);
    if (it != m_ShutdownReported.end()) it->second = true;
}

void GenericPlayback::wakeThread() {
    {
        // Setting the flag under the lock closes the gap between the thread's check and its wait,
        // in which a bare notify would be lost.
        std::lock_guard<std::mutex> guard(m_WakeLock);
        m_WakeRequested = true;
    }
    m_Wake.notify_one();
}

void GenericPlayback::playbackThreadLoop() {
    pbsvc::raisePriorityAboveNormal();
    while (!m_Stop) {
        runPass();
        ++m_PassCount;
        if (somethingPlays()) {
            pbsvc::sleepMs(playback_constants::kPassSleepMs);
            continue;
        }
        // Nothing to retire until a speaker or a wave comes, so the thread
        // waits instead of passing every 10 ms: an idle client would
        // otherwise wake a hundred times a second for nothing (the idle cost
        // bench_idlewakeups measures). A request made since the check above
        // is kept in the flag, so none is missed. A graceful shutdown with
        // nothing playing at its start is drained at once by its caller. One
        // that had to wait keeps the thread passing until its completion is
        // reported (somethingPlays); otherwise, when its last wave or speaker
        // is removed outside a pass (a closed wave, a lost device), neither
        // its drain check nor its forced end would ever run and the tab being
        // closed would wait for ever.
        std::unique_lock<std::mutex> guard(m_WakeLock);
        // Set only when the wait below will really block; with a request pending the thread goes
        // straight into another pass.
        m_Sleeping = !m_WakeRequested && !m_Stop;
        m_Wake.wait(guard, [this] { return m_WakeRequested || m_Stop; });
        m_Sleeping = false;
        // Cleared under the same lock before the next pass, so a request arriving during that pass
        // sets it anew and is served by one more.
        m_WakeRequested = false;
    }
}
