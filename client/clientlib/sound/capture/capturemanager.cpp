#include "client/clientlib/sound/capture/capturemanager.h"

#include <algorithm>

#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/captureconstants.h"
#include "client/clientlib/sound/capture/captureconverter.h"
#include "client/clientlib/sound/capture/echoconverter.h"
#include "client/clientlib/sound/capture/encode_celt.h"
#include "client/clientlib/sound/capture/encode_opus.h"
#include "client/clientlib/sound/capture/encode_speex.h"
#include "client/clientlib/sound/capture/genericcapture.h"
#include "client/clientlib/sound/capture/preprocess_speex.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/stringhelp.h"
#include "common/time/customtime.h"

namespace {
const char* const kChannel = "CaptureManager";
// The manager's failed checks name it by this path rather than by its file.
const char* const kSourcePath = "client/clientlib/sound/capturemanager";
// An unknown codec id at registration comes from the server's channel data.
constexpr uint32_t kUnknownCodecError = ERROR_not_implemented;
}  // namespace

// As CAPTURE_ASSERT (CRITICAL) and CAPTURE_CHECK (ERROR), with the manager's path.
#define MANAGER_ASSERT(cond, text, id)                                                                      \
    do {                                                                                                    \
        if (!(cond))                                                                                        \
            logMessage(buildAssertionMessage((text), kSourcePath, __LINE__, ""), LogLevel_CRITICAL, kChannel, \
                       (id));                                                                               \
    } while (0)
#define MANAGER_CHECK(cond, id)                                                                                   \
    do {                                                                                                          \
        if (!(cond))                                                                                              \
            logMessage(buildAssertionMessage(#cond, kSourcePath, __LINE__, ""), LogLevel_ERROR, kChannel, (id)); \
    } while (0)

// Work that must wait until the manager lock and the device lock are released:
// destroying a capture stage ends a running transmission (the encoder then
// sends through the connection), and a displaced connection is told through
// its own locks. Done under ours, either would take a handler's lock while we
// hold the manager's, and a handler thread that holds its own lock while it
// calls into the manager (its capture activation does) would then wait on us
// as we wait on it: both threads hang for good.
struct CaptureManager::Deferred {
    std::vector<std::unique_ptr<CaptureBase>> stages;
    std::vector<std::unique_ptr<CaptureItem>> items;
    std::vector<CaptureConnection*> deactivated;
};

CaptureItem::CaptureItem() = default;
CaptureItem::~CaptureItem() {
    // The stage first (it feeds the preprocessor and the converters), the
    // echo converter last: not the reverse of the members' order.
    m_CaptureStage.reset();
    m_Preprocessor.reset();
    m_CaptureConverter.reset();
    m_Encoder.reset();
    m_EchoConverter.reset();
}

void CaptureItem::setChannels(uint32_t channels) {
    m_Channels = channels;
    if (m_Preprocessor) m_Preprocessor->setCaptureChannels(channels);
    if (m_CaptureConverter) m_CaptureConverter->setChannels(channels);
}

CaptureManager::CaptureManager(RecordEditor::Hook editCapturedVoice, bool startThread)
    : m_EditCapturedVoiceCallback(editCapturedVoice) {
    if (startThread) m_CaptureThread = std::thread(&CaptureManager::captureThread, this);
}

CaptureManager::~CaptureManager() {
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Stop = true;
    }
    m_QueueCondition.notify_all();
    if (m_CaptureThread.joinable()) m_CaptureThread.join();
    std::deque<std::unique_ptr<CapturedBlock>> rest;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        rest.swap(m_Queue);
    }
    Deferred deferred;
    {
        std::lock_guard<std::recursive_mutex> process(m_ProcessMutex);
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        std::unique_lock<std::shared_mutex> device(m_DeviceLock);
        m_CapturingItems.clear();
        for (auto& entry : m_ServerHandlerDeviceList) deferred.items.push_back(std::move(entry.second));
        m_ServerHandlerDeviceList.clear();
    }
    std::lock_guard<std::recursive_mutex> process(m_ProcessMutex);
    finish(deferred);
}

void CaptureManager::finish(Deferred& deferred) {
    deferred.stages.clear();
    deferred.items.clear();
    for (CaptureConnection* connection : deferred.deactivated)
        if (connection) connection->captureDeviceDeactivated();
    deferred.deactivated.clear();
}

std::unique_ptr<EncodeBase> CaptureManager::createEncoder(CaptureConnection* connection, uint32_t codec,
                                                          uint32_t quality, uint32_t& error, bool& known) {
    error = ERROR_ok;
    known = true;
    switch (codec) {
        case 0:
        case 1:
        case 2:
            return std::make_unique<EncodeSpeex>(connection, codec, quality);
        case 3:
            return std::make_unique<EncodeCELT>(connection, codec, quality, error);
        case 4:
        case 5:
            return std::make_unique<EncodeOPUS>(connection, codec, quality, error);
        default:
            known = false;
            return nullptr;
    }
}

uint32_t CaptureManager::buildStage(CaptureItem& item) {
    uint32_t error = ERROR_ok;
    auto stage = std::make_unique<GenericCapture>(item.m_CaptureConverter.get(), item.m_EchoConverter.get(),
                                                  item.m_Preprocessor.get(), item.m_Connection,
                                                  item.m_DeviceSampleRate, item.m_Channels, error);
    if (error != ERROR_ok) return error;
    item.m_CaptureConverter->setInputRate(stage->getSampleRate());
    item.m_CaptureStage = std::move(stage);
    return ERROR_ok;
}

uint32_t CaptureManager::registerDevice(PreProcessBase** preprocessor, EncodeBase** encoder,
                                        CaptureConnection* connection, uint32_t codec, uint32_t quality,
                                        const std::string& mode, const std::string& deviceId,
                                        uint32_t deviceSampleRate, uint32_t channels, bool isDefault) {
    if (preprocessor) *preprocessor = nullptr;
    if (encoder) *encoder = nullptr;
    uint32_t result = ERROR_ok;
    Deferred deferred;
    {
        std::lock_guard<std::recursive_mutex> process(m_ProcessMutex);
        {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            if (m_ServerHandlerDeviceList.count(connection))
                return ERROR_serverconnectionhandler_has_a_device_registered;
            auto item = std::make_unique<CaptureItem>();
            item->m_Connection = connection;
            item->m_DeviceModeAndName = DeviceModeAndName{mode, deviceId};
            item->m_IsDefaultDevice = isDefault;
            item->m_DeviceSampleRate = deviceSampleRate;
            item->m_Channels = channels;
            uint32_t error = ERROR_ok;
            bool known = true;
            item->m_Encoder = createEncoder(connection, codec, quality, error, known);
            if (!known) {
                // The codec id comes from the server: an error line, not a
                // process-ending one.
                logMessage("Unknown codec", LogLevel_ERROR, kChannel, captureHandlerId(connection));
                return kUnknownCodecError;
            }
            if (error != ERROR_ok) return error;
            const uint32_t E = item->m_Encoder->getSampleRate();
            const uint32_t F = item->m_Encoder->getPeriodSamples();
            const uint32_t R = std::min<uint32_t>(E, 48000);
            const uint32_t inPeriod = E ? F * R / E : 0;
            item->m_Preprocessor = std::make_unique<PreProcessSpeex>(
                item->m_Encoder.get(), connection, m_EditCapturedVoiceCallback, R, E, inPeriod, F, channels);
            item->m_CaptureConverter = std::make_unique<CaptureConverter>(R, error, channels);
            item->m_EchoConverter = std::make_unique<EchoConverter>(R);
            item->m_Codec = codec;
            if (error != ERROR_ok) {
                deferred.items.push_back(std::move(item));
                result = error;
            } else {
                if (preprocessor) *preprocessor = item->m_Preprocessor.get();
                if (encoder) *encoder = item->m_Encoder.get();
                m_ServerHandlerDeviceList[connection] = std::move(item);
                result = activateLocked(connection, deferred);
            }
        }
        finish(deferred);
    }
    return result;
}

uint32_t CaptureManager::activateDevice(CaptureConnection* connection) {
    Deferred deferred;
    uint32_t result;
    std::lock_guard<std::recursive_mutex> process(m_ProcessMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        result = activateLocked(connection, deferred);
    }
    finish(deferred);
    return result;
}

uint32_t CaptureManager::activateLocked(CaptureConnection* connection, Deferred& deferred) {
    MANAGER_ASSERT(connection != nullptr, "sch != 0", 0);
    auto it = m_ServerHandlerDeviceList.find(connection);
    if (it == m_ServerHandlerDeviceList.end()) return ERROR_invalid_server_connection_handler_id;
    CaptureItem& item = *it->second;
    if (item.m_DeviceLost) return ERROR_could_not_open_capture_device;
    {
        std::unique_lock<std::shared_mutex> device(m_DeviceLock);
        auto found = m_CapturingItems.find(item.m_DeviceModeAndName);
        if (found != m_CapturingItems.end()) {
            if (found->second == &item) return ERROR_ok;
            CaptureItem* other = found->second;
            const bool listed = m_ServerHandlerDeviceList.count(other->m_Connection) != 0;
            MANAGER_ASSERT(listed, "iter3 != m_ServerHandlerDeviceList.end()", captureHandlerId(connection));
            if (listed) deferred.deactivated.push_back(other->m_Connection);
            m_CapturingItems.erase(found);
            deferred.stages.push_back(std::move(other->m_CaptureStage));
        }
    }
    if (buildStage(item) != ERROR_ok) return ERROR_could_not_open_capture_device;
    std::unique_lock<std::shared_mutex> device(m_DeviceLock);
    m_CapturingItems[item.m_DeviceModeAndName] = &item;
    return ERROR_ok;
}

void CaptureManager::unregisterDevice(CaptureConnection* connection, std::string& mode, std::string& deviceId) {
    Deferred deferred;
    std::lock_guard<std::recursive_mutex> process(m_ProcessMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        auto it = m_ServerHandlerDeviceList.find(connection);
        if (it == m_ServerHandlerDeviceList.end()) return;
        {
            std::unique_lock<std::shared_mutex> device(m_DeviceLock);
            auto found = m_CapturingItems.find(it->second->m_DeviceModeAndName);
            if (found != m_CapturingItems.end() && found->second == it->second.get()) m_CapturingItems.erase(found);
        }
        mode = it->second->m_DeviceModeAndName.m_Mode;
        deviceId = it->second->m_DeviceModeAndName.m_DeviceName;
        deferred.items.push_back(std::move(it->second));
        m_ServerHandlerDeviceList.erase(it);
    }
    finish(deferred);
}

void CaptureManager::deviceLost(const std::string& mode, const std::string& deviceId, CaptureConnection*& connection) {
    connection = nullptr;
    Deferred deferred;
    std::lock_guard<std::recursive_mutex> process(m_ProcessMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        const DeviceModeAndName key{mode, deviceId};
        for (auto& [conn, item] : m_ServerHandlerDeviceList) {
            if (!(item->m_DeviceModeAndName == key) || item->m_DeviceLost) continue;
            item->m_DeviceLost = true;
            if (item->m_CaptureStage) {
                item->m_WasCapturing = true;
                connection = conn;
                std::unique_lock<std::shared_mutex> device(m_DeviceLock);
                m_CapturingItems.erase(key);
                deferred.stages.push_back(std::move(item->m_CaptureStage));
            } else {
                item->m_WasCapturing = false;
            }
        }
    }
    finish(deferred);
}

bool CaptureManager::isCaptured(const DeviceModeAndName& key) {
    std::shared_lock<std::shared_mutex> device(m_DeviceLock);
    return m_CapturingItems.count(key) != 0;
}

void CaptureManager::deviceRestored(const std::string& mode, const std::string& deviceId,
                                    CaptureConnection*& connection) {
    connection = nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const DeviceModeAndName key{mode, deviceId};
    const bool captured = isCaptured(key);
    for (auto& [conn, item] : m_ServerHandlerDeviceList) {
        if (!(item->m_DeviceModeAndName == key) || !item->m_DeviceLost) continue;
        item->m_DeviceLost = false;
        if (!captured && item->m_WasCapturing) connection = conn;
    }
}

uint32_t CaptureManager::rebuildStage(CaptureItem& item, uint32_t deviceSampleRate, uint32_t channels) {
    item.m_DeviceSampleRate = deviceSampleRate;
    // buildStage reads the count from the item; the item itself, with its
    // preprocessor and converter, changes over later through setChannels.
    const uint32_t oldChannels = item.m_Channels;
    item.m_Channels = channels;
    const uint32_t error = buildStage(item);
    item.m_Channels = oldChannels;
    if (error != ERROR_ok)
        logMessage("failed to update CaptureDevice", LogLevel_ERROR, kChannel, captureHandlerId(item.m_Connection));
    return error;
}

void CaptureManager::changeDefaultDevice(const std::string& mode, const std::string& newDeviceId,
                                         std::string& oldDeviceId, CaptureConnection*& connection,
                                         uint32_t deviceSampleRate, uint32_t channels) {
    connection = nullptr;
    Deferred deferred;
    std::lock_guard<std::recursive_mutex> process(m_ProcessMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        const DeviceModeAndName newKey{mode, newDeviceId};
        bool newTaken = isCaptured(newKey);
        for (auto& [conn, item] : m_ServerHandlerDeviceList) {
            if (item->m_DeviceModeAndName.m_Mode != mode || !item->m_IsDefaultDevice) continue;
            if (!oldDeviceId.empty()) {
                const std::string& oldDeviceName = oldDeviceId;
                MANAGER_CHECK(oldDeviceName == item->m_DeviceModeAndName.m_DeviceName, captureHandlerId(conn));
            } else {
                oldDeviceId = item->m_DeviceModeAndName.m_DeviceName;
            }
            const DeviceModeAndName oldKey = item->m_DeviceModeAndName;
            item->m_DeviceModeAndName = newKey;
            std::unique_lock<std::shared_mutex> device(m_DeviceLock);
            if (item->m_CaptureStage) {
                deferred.stages.push_back(std::move(item->m_CaptureStage));
                auto found = m_CapturingItems.find(oldKey);
                if (found != m_CapturingItems.end() && found->second == item.get()) m_CapturingItems.erase(found);
                if (newTaken) {
                    connection = conn;
                } else {
                    if (rebuildStage(*item, deviceSampleRate, channels) != ERROR_ok) {
                        connection = conn;
                    } else {
                        m_CapturingItems[newKey] = item.get();
                        // Counted as taken from now on: a second default item
                        // rebuilt onto the same device would overwrite this
                        // entry, and the stage it displaced would go on
                        // capturing with no map entry that could stop it.
                        newTaken = true;
                    }
                }
            }
            item->m_DeviceSampleRate = deviceSampleRate;
            item->setChannels(channels);
        }
    }
    finish(deferred);
}

void CaptureManager::changeDeviceFormat(const std::string& mode, const std::string& deviceId,
                                        uint32_t deviceSampleRate, uint32_t channels) {
    Deferred deferred;
    std::lock_guard<std::recursive_mutex> process(m_ProcessMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        const DeviceModeAndName key{mode, deviceId};
        for (auto& [conn, item] : m_ServerHandlerDeviceList) {
            if (!(item->m_DeviceModeAndName == key)) continue;
            std::unique_lock<std::shared_mutex> device(m_DeviceLock);
            if (item->m_CaptureStage) {
                deferred.stages.push_back(std::move(item->m_CaptureStage));
                if (rebuildStage(*item, deviceSampleRate, channels) != ERROR_ok) m_CapturingItems.erase(key);
            }
            item->m_DeviceSampleRate = deviceSampleRate;
            item->setChannels(channels);
        }
    }
    finish(deferred);
}

bool CaptureManager::setCodec(CaptureConnection* connection, uint32_t codec, uint32_t quality, EncodeBase** encoder) {
    std::unique_ptr<EncodeBase> old;
    std::lock_guard<std::recursive_mutex> process(m_ProcessMutex);
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = m_ServerHandlerDeviceList.find(connection);
    if (it == m_ServerHandlerDeviceList.end()) return false;
    CaptureItem& item = *it->second;
    if (codec == item.m_Codec) {
        item.m_Encoder->setQuality(quality);
        return true;
    }
    uint32_t error = ERROR_ok;
    bool known = true;
    auto fresh = createEncoder(connection, codec, quality, error, known);
    if (!known) {
        logMessage("Unknown codec", LogLevel_WARNING, kChannel, captureHandlerId(connection));
        return false;
    }
    if (error != ERROR_ok) return false;
    const uint32_t E = fresh->getSampleRate();
    const uint32_t F = fresh->getPeriodSamples();
    const uint32_t R = std::min<uint32_t>(E, 48000);
    item.m_CaptureConverter->setOutputRate(R);
    item.m_Preprocessor->setEncoder(R, E, E ? F * R / E : 0, F, fresh.get());
    item.m_EchoConverter->setOutputRate(R);
    item.m_Codec = codec;
    old = std::move(item.m_Encoder);
    item.m_Encoder = std::move(fresh);
    if (encoder) *encoder = item.m_Encoder.get();
    return true;
}

CaptureConnection* CaptureManager::isDeviceInUse(const std::string& mode, const std::string& deviceId) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const DeviceModeAndName key{mode, deviceId};
    for (auto& [conn, item] : m_ServerHandlerDeviceList)
        if (item->m_DeviceModeAndName == key) return conn;
    return nullptr;
}

CaptureConnection* CaptureManager::isDeviceInUseExplicitly(const std::string& mode, const std::string& deviceId) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const DeviceModeAndName key{mode, deviceId};
    for (auto& [conn, item] : m_ServerHandlerDeviceList)
        if (item->m_DeviceModeAndName == key && !item->m_IsDefaultDevice) return conn;
    return nullptr;
}

CaptureConnection* CaptureManager::findDefaultDeviceUser(const std::string& mode, std::string& deviceId) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& [conn, item] : m_ServerHandlerDeviceList)
        if (item->m_DeviceModeAndName.m_Mode == mode && item->m_IsDefaultDevice) {
            deviceId = item->m_DeviceModeAndName.m_DeviceName;
            return conn;
        }
    return nullptr;
}

uint32_t CaptureManager::getCurrentDeviceName(CaptureConnection* connection, std::string& deviceId,
                                              uint32_t* isDefault) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = m_ServerHandlerDeviceList.find(connection);
    if (it == m_ServerHandlerDeviceList.end()) return ERROR_no_capture_device_available;
    deviceId = it->second->m_DeviceModeAndName.m_DeviceName;
    if (isDefault) *isDefault = it->second->m_IsDefaultDevice ? 1 : 0;
    return ERROR_ok;
}

uint32_t CaptureManager::getCurrentMode(CaptureConnection* connection, std::string& mode) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = m_ServerHandlerDeviceList.find(connection);
    if (it == m_ServerHandlerDeviceList.end()) return ERROR_no_capture_device_available;
    mode = it->second->m_DeviceModeAndName.m_Mode;
    return ERROR_ok;
}

void CaptureManager::getCurrentDevice(CaptureConnection* connection, std::string& mode, std::string& deviceId,
                                      bool& capturing) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = m_ServerHandlerDeviceList.find(connection);
    if (it == m_ServerHandlerDeviceList.end()) {
        mode.clear();
        deviceId.clear();
        capturing = false;
        return;
    }
    mode = it->second->m_DeviceModeAndName.m_Mode;
    deviceId = it->second->m_DeviceModeAndName.m_DeviceName;
    capturing = it->second->m_CaptureStage != nullptr;
}

void CaptureManager::getCapturingConnections(std::set<CaptureConnection*>& connections) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& [conn, item] : m_ServerHandlerDeviceList)
        if (item->m_CaptureStage) connections.insert(conn);
}

CaptureConnection* CaptureManager::getDeviceCapturer(const std::string& mode, const std::string& deviceId) {
    std::shared_lock<std::shared_mutex> device(m_DeviceLock);
    auto found = m_CapturingItems.find(DeviceModeAndName{mode, deviceId});
    return found == m_CapturingItems.end() ? nullptr : found->second->m_Connection;
}

bool CaptureManager::isEchoCanceling(CaptureConnection* connection) {
    // Under the manager lock, not the device lock alone: items are added to and
    // erased from the connection map under the manager lock only, so a reader
    // holding just the device lock could walk the map while a registration
    // rebalances it, or use an item that an unregistration is destroying.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = m_ServerHandlerDeviceList.find(connection);
    if (it == m_ServerHandlerDeviceList.end() || !it->second->m_Preprocessor) return false;
    return it->second->m_Preprocessor->isEchoCanceling();
}

void CaptureManager::queueCapturedData(std::unique_ptr<CapturedBlock> block) {
    if (!block) return;
    bool firstDrop = false;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // A queue without a limit, as a capture thread that stalls (a hook
        // that blocks, a machine swapping) would let it grow, holds every
        // block it cannot work off: memory grows by a block per device
        // callback, and when the thread comes back the voice it sends is
        // seconds late and stays late. Dropping the oldest keeps the voice
        // live and the memory bounded.
        if (m_Queue.size() >= capture_constants::kMaxQueuedBlocks) {
            m_Queue.pop_front();
            ++m_Dropped;
            firstDrop = !m_Overflowing;
            m_Overflowing = true;
        }
        m_Queue.push_back(std::move(block));
    }
    m_QueueCondition.notify_one();
    if (firstDrop)
        logMessage("capture queue full, dropping the oldest captured blocks", LogLevel_WARNING, kChannel, 0);
}

uint64_t CaptureManager::droppedBlocks() {
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_Dropped;
}

size_t CaptureManager::queuedBlocks() {
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_Queue.size();
}

void CaptureManager::runBlocks(std::deque<std::unique_ptr<CapturedBlock>>& blocks) {
    for (auto& block : blocks) {
        {
            std::lock_guard<std::recursive_mutex> process(m_ProcessMutex);
            processCapturedData(*block);
        }
        block.reset();
    }
    blocks.clear();
}

void CaptureManager::processQueuedForTesting() {
    std::deque<std::unique_ptr<CapturedBlock>> local;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        local.swap(m_Queue);
        m_Overflowing = false;
    }
    runBlocks(local);
}

void CaptureManager::captureThread() {
    raiseThreadPriorityTimeCritical();
    for (;;) {
        std::deque<std::unique_ptr<CapturedBlock>> local;
        {
            std::unique_lock<std::mutex> lock(m_QueueMutex);
            if (m_Stop) return;
            m_QueueCondition.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
            if (m_Stop) return;
            local.swap(m_Queue);
            m_Overflowing = false;
        }
        runBlocks(local);
    }
}

void CaptureManager::processCapturedData(const CapturedBlock& block) {
    // Caller holds m_ProcessMutex: every change that destroys a stage or a
    // chain member takes it too, so the stage found here stays alive after
    // the device lock is released, and the chain then calls into its
    // connection without any manager lock held. Holding the device lock
    // shared through the chain would hang: a device event holding the manager
    // lock waits for it exclusively, the chain's send waits for the handler's
    // lock, and a handler thread holding that lock waits for the manager lock
    // in one of its device queries.
    GenericCapture* gc = nullptr;
    CaptureItem* item = nullptr;
    {
        std::shared_lock<std::shared_mutex> device(m_DeviceLock);
        auto found = m_CapturingItems.find(DeviceModeAndName{block.m_Mode, block.m_DeviceName});
        if (found == m_CapturingItems.end()) return;
        item = found->second;
        gc = dynamic_cast<GenericCapture*>(item->m_CaptureStage.get());
    }
    MANAGER_ASSERT(gc, "gc", 0);
    if (!gc) return;
    const uint32_t channels = item->m_Channels ? item->m_Channels : 1;
    // A format change can raise the item's channel count after a block was
    // queued with the old one: the block's frame count would then make the
    // chain read past the end of its samples, so neither count is taken
    // beyond what the block holds.
    uint32_t frames = block.m_CaptureFrames;
    frames = std::min<uint32_t>(frames, static_cast<uint32_t>(block.m_CaptureSamples.size() / channels));
    gc->setEchoChannels(block.m_EchoChannels);
    if (block.m_EchoFrames != 0)
        item->m_EchoConverter->setEnabled(item->m_Preprocessor->isEchoCanceling(), block.m_EchoSampleRate);
    const int16_t* echo = nullptr;
    uint32_t echoFrames = 0;
    if (block.m_EchoFrames != 0 && block.m_EchoChannels != 0 &&
        block.m_EchoSamples.size() >= static_cast<size_t>(block.m_EchoFrames) * block.m_EchoChannels) {
        echo = block.m_EchoSamples.data();
        echoFrames = block.m_EchoFrames;
    }
    gc->processCaptureData(block.m_CaptureSamples.data(), frames, echo, echoFrames);
}
