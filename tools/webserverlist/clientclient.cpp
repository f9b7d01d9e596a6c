/*
 * Place lookups the cache can answer finish on the caller's thread; the rest become queued
 * closures that the worker runs one at a time. An operation builds a request, hands it to
 * sendRequest, takes the answer from receiveAnswer and fills gaps in the names through
 * resolveNames. m_Mutex guards the queue, the connection pointers and the stop and cancel flags,
 * while the cache has its own lock. Callbacks run with m_Mutex released, so that they can make new
 * requests. A broken send or read closes the connection, and the worker then opens another for
 * whatever is still queued.
 */
#include "tools/webserverlist/clientclient.h"

#include <exception>

#include "accounting/accountinglog.h"
#include "accounting/tcpclientconnection.h"
#include "tools/webserverlist/countrytable.h"
#include "tools/webserverlist/serverlistprotocol.h"

namespace Vocamesh3WebList {

using Vocamesh3Accounting::IOBuffer;
using Vocamesh3Accounting::NetworkAddress;
using Vocamesh3Accounting::TCPClientConnection;
using Vocamesh3Accounting::TCPConnectionBase;
namespace proto = ServerListProtocol;

namespace {
constexpr int64_t kLongestReportedPause = 300;
}

ClientClient::ClientClient(const NetworkAddress& serverAddress, Clock clock)
    : m_Countries(loadCountryTable()),
      m_ServerAddress(serverAddress),
      m_Clock(clock ? std::move(clock) : Clock(&NetworkAddress::systemClock)) {
    // Started in the body, not in the initializer list: m_Thread is declared before the mutex, the
    // queue and the clock, so an earlier start would let the worker use members that are not built
    // yet.
    m_Thread = std::thread([this] { (*this)(); });
}

ClientClient::~ClientClient() {
    {
        // The flag goes up before cancelAll; otherwise the worker could open a new connection
        // after the cancel had passed, and join would wait for it. Setting it under the mutex
        // keeps the wake-up from falling between the worker's check and its sleep.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StopRequested = true;
    }
    m_QueueCondition.notify_all();
    cancelAll();
    if (m_Thread.joinable()) m_Thread.join();
    // The worker has ended by now, so the remaining items are freed without the mutex.
    if (m_pCurrentRequest) {
        delete m_pCurrentRequest;
        m_pCurrentRequest = nullptr;
    }
    for (RequestItem* item : m_Requests) delete item;
    m_Requests.clear();
}

bool ClientClient::loadCache(const std::string& path) { return m_Cache.load(path); }

bool ClientClient::saveCache(const std::string& path) { return m_Cache.save(path); }

void ClientClient::setNextRequestIdForTest(uint32_t id) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_NextRequestId = id;
}

// An id that is not in the built-in table gives an empty string.
std::string ClientClient::countryName(uint16_t countryId) const {
    auto it = m_Countries.find(countryId);
    return it == m_Countries.end() ? std::string() : it->second;
}

int32_t ClientClient::secondsUntilNextRequest() const {
    // Needs no mutex because m_NextRequestTime is atomic. With a next time of 1000 and a clock at
    // 940 the result is 60. The initial 0, or a time already reached, gives a distance below 1 and
    // so 0.
    int64_t d = m_NextRequestTime.load() - m_Clock();
    if (d >= 1 && d <= kLongestReportedPause) return static_cast<int32_t>(d);
    return 0;
}

// Must be called without m_Mutex: a callback that makes a new request would otherwise lock it a
// second time on the same thread and hang.
void ClientClient::invokeCallback(CallbackItem* callback, uint32_t id, ClientError error) {
    try {
        (*callback)(id, error);
    } catch (...) {
        // A failing callback must not take the worker or the caller down.
    }
}

template <class F>
uint32_t ClientClient::enqueueRequest(CallbackItem* callback, F operation) {
    auto* item = new RequestItem;
    // The item owns the callback from here on. The queue holds plain pointers, so whoever takes an
    // item out of it, the worker or cancelAll, has to delete it.
    item->callback.reset(callback);
    item->operation = std::make_unique<OperationProcProc<F>>(std::move(operation));
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        id = m_NextRequestId++;
        // Id 0 means that the cache answered, so the counter skips it: after 4294967295 the next
        // id is 1.
        if (m_NextRequestId == 0) m_NextRequestId = 1;
        item->id = id;
        m_Requests.push_back(item);
    }
    // From here on the worker may already have answered and deleted the item.
    m_QueueCondition.notify_one();
    return id;
}

uint32_t ClientClient::requestRegionsForCountry(uint16_t countryId, CallbackItem* callback,
                                                std::shared_ptr<NameMap> result) {
    std::set<int> ids;
    // Both the id list and the name of each id must be cached. If one name is missing,
    // getRegionNames fails and the request goes to the worker.
    if (m_Cache.getRegionsOfCountry(countryId, ids) && m_Cache.getRegionNames(ids, *result, false)) {
        invokeCallback(callback, 0, CE_NO_ERROR);
        delete callback;
        return 0;
    }
    // The captured shared_ptr keeps the map alive until the item is deleted, even if the caller
    // lets go of it. The worker writes to the map, so the caller should read it only once the
    // callback has run.
    return enqueueRequest(callback, [this, countryId, result](Connection& c) {
        return operationRegions(c, countryId, *result);
    });
}

uint32_t ClientClient::requestCitiesForRegion(uint32_t regionId, CallbackItem* callback,
                                              std::shared_ptr<NameMap> result) {
    std::set<int> ids;
    // A cached list with one unnamed city is not enough here, but it still saves work:
    // operationCities finds the list again and asks only for the missing name.
    if (m_Cache.getCitiesOfRegion(static_cast<int>(regionId), ids) && m_Cache.getCityNames(ids, *result, false)) {
        invokeCallback(callback, 0, CE_NO_ERROR);
        delete callback;
        return 0;
    }
    return enqueueRequest(callback, [this, regionId, result](Connection& c) {
        return operationCities(c, regionId, *result);
    });
}

uint32_t ClientClient::requestServers(const FindServerFilter& filter, CallbackItem* callback,
                                      std::shared_ptr<ServerList> result) {
    // Server lists are not cached, so this is queued each time. The filter is captured by value
    // because the caller's object may be gone when the worker gets to it.
    return enqueueRequest(callback, [this, filter, result](Connection& c) {
        return operationFindServers(c, filter, *result);
    });
}

void ClientClient::cancelAll() {
    std::list<RequestItem*> items;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Swapping the queue out under the mutex gives each item a single owner; the callbacks can
        // then run below without the lock.
        items.swap(m_Requests);
        // The running request is not answered here. The flag makes the worker report its failure
        // as CE_CANCELED.
        if (m_pCurrentRequest) m_CancelCurrent = true;
        // cancel() only wakes the worker's blocked call; the worker closes.
        if (m_pConnection) m_pConnection->cancel();
        if (m_pPendingConnection) m_pPendingConnection->cancel();
    }
    for (RequestItem* item : items) {
        invokeCallback(item->callback.get(), item->id, CE_CANCELED);
        delete item;
    }
}

ClientError ClientClient::runOperation(RequestItem& item) {
    try {
        // m_pConnection is read without the mutex, which works because only the worker, the thread
        // running this, ever sets it.
        return (*item.operation)(m_pConnection);
    } catch (const std::exception&) {
        return CE_EXCEPTION;
    }
}

// The mutex is never held while connecting, sending or waiting for the
// service: request calls and the destructor's cancel must get it at once.
void ClientClient::operator()() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_QueueCondition.wait(lock, [this] { return m_StopRequested || !m_Requests.empty(); });
        if (m_StopRequested) return;

        Connection connection = std::make_shared<TCPClientConnection>(m_ServerAddress, false);
        // Published before the mutex is released, so that cancelAll can reach a connect that is
        // still in progress.
        m_pPendingConnection = connection;
        lock.unlock();
        bool connected = connectToServer(connection);
        lock.lock();
        m_pPendingConnection.reset();

        if (!connected) {
            // One failed contact fails everything queued up to this moment, including requests
            // added during the attempt. Those added while the callbacks run stay in the queue and
            // cause a new attempt.
            std::list<RequestItem*> items;
            items.swap(m_Requests);
            lock.unlock();
            for (RequestItem* item : items) {
                invokeCallback(item->callback.get(), item->id, CE_COULD_NOT_CONTACT_SERVER);
                delete item;
            }
            lock.lock();
            continue;
        }

        m_pConnection = connection;
        while (!m_Requests.empty() && !m_StopRequested) {
            m_pCurrentRequest = m_Requests.front();
            m_Requests.pop_front();
            // Cleared for each request, so a cancel aimed at an earlier one cannot change this
            // one's result.
            m_CancelCurrent = false;
            lock.unlock();
            ClientError result = runOperation(*m_pCurrentRequest);
            lock.lock();
            // A request that succeeded before the cancel took effect keeps its success; only a
            // failure is renamed.
            if (result != CE_NO_ERROR && m_CancelCurrent) result = CE_CANCELED;
            RequestItem* item = m_pCurrentRequest;
            lock.unlock();
            invokeCallback(item->callback.get(), item->id, result);
            lock.lock();
            delete item;
            m_pCurrentRequest = nullptr;
            if (m_StopRequested) break;
            // Requests still queued are not lost: the outer loop finds the queue filled and serves
            // them over a new connection.
            if (m_pConnection->state() != TCPConnectionBase::kConnected) break;
        }

        // The end request goes out without the mutex; the connection stays
        // reachable for cancelAll until it is released.
        lock.unlock();
        closeSession(connection);
        lock.lock();
        m_pConnection.reset();
    }
}

bool ClientClient::connectToServer(const Connection& connection) {
    try {
        if (!connection->connect()) return false;
    } catch (const std::exception&) {
        // An unusable host or port is a failed contact, not a dead worker.
        return false;
    }
    // The greeting goes out right after connecting and no reply is awaited here; the first read
    // happens in receiveAnswer.
    auto hello = proto::handshake();
    int32_t n = connection->send(hello->data(), static_cast<int32_t>(hello->size()));
    if (n != static_cast<int32_t>(hello->size())) {
        connection->close();
        return false;
    }
    return true;
}

void ClientClient::closeSession(const Connection& connection) {
    // The end request is a courtesy on a live connection, so its send result is ignored. The close
    // follows in either case.
    if (connection->state() == TCPConnectionBase::kConnected) {
        auto end = proto::endRequest();
        connection->send(end->data(), static_cast<int32_t>(end->size()));
    }
    connection->close();
}

bool ClientClient::sendRequest(const Connection& connection, IOBuffer& request) {
    proto::finishRequest(request);
    int32_t n = connection->send(request.data(), static_cast<int32_t>(request.size()));
    // After a short send the service holds part of a request, and anything sent later would be
    // taken for the rest of it, so the connection cannot be used again.
    if (n != static_cast<int32_t>(request.size())) {
        connection->close();
        return false;
    }
    return true;
}

// Reads one whole frame: a 4-byte length, then that many bytes holding the status byte, the time
// stamp and the content. On success the buffer is returned positioned after the time stamp, where
// the callers go on reading.
std::pair<ClientError, IOBuffer::Ptr> ClientClient::receiveAnswer(const Connection& connection) {
    auto lengthBuffer = IOBuffer::create(4);
    if (connection->readBlocking(lengthBuffer->data(), 4) != 4) {
        connection->close();
        return {CE_READ_ERROR, nullptr};
    }
    uint32_t length = lengthBuffer->readUInt32();
    // Checked before anything is allocated for the payload.
    if (!proto::answerLengthAcceptable(length)) {
        connection->close();
        return {CE_READ_ERROR, nullptr};
    }
    auto answer = IOBuffer::create(length);
    if (connection->readBlocking(answer->data(), static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
        connection->close();
        return {CE_READ_ERROR, nullptr};
    }
    int8_t status = answer->readInt8();
    // Only -11 to 0 can come from the service. A byte of 1 would otherwise pass for
    // CE_COULD_NOT_CONTACT_SERVER, which only the client may raise.
    if (status < CE_SERVER_DB_OUT_OF_SYNC || status > CE_NO_ERROR) {
        connection->close();
        return {CE_READ_ERROR, nullptr};
    }
    if (status != CE_NO_ERROR) {
        // Closed before the pause is read, so an answer cut short there does
        // not leave a connection in an unknown state.
        connection->close();
        if (status == CE_SERVER_DB_OUT_OF_SYNC) m_Cache.clear();
        if (status == CE_TOO_MANY_QUERIES) {
            uint32_t pause = answer->readVarUInt32();
            // The service sends a length in seconds; it is stored as a point in time, so the
            // remaining pause shrinks as the clock runs.
            m_NextRequestTime = m_Clock() + static_cast<int32_t>(pause);
        }
        return {static_cast<ClientError>(status), nullptr};
    }
    uint32_t timestamp = answer->readUInt32();
    // Places cached under another time stamp belong to an older state of the
    // service's database: they are dropped as the new stamp is taken. Only
    // taking the stamp would keep the stale names under it, in memory and in
    // the stored cache file, as if they were current.
    uint32_t previous = m_Cache.getDBTimeStamp();
    if (m_Cache.adoptDBTimeStamp(timestamp))
        Vocamesh3Accounting::logWarning("Server list database changed from " + std::to_string(previous) + " to " +
                                        std::to_string(timestamp) + ", cached places dropped");
    return {CE_NO_ERROR, answer};
}

// Fills both name maps from the cache first and asks the service only for the rest, regions and
// cities in one request. The parents of new entries come either from the answer or, where the
// caller already knows them, from regionParent and cityParent. An empty id set counts as complete,
// so two empty sets send nothing.
ClientError ClientClient::resolveNames(Connection& connection, const std::set<int>& regionIds,
                                       const std::set<int>& cityIds, NameMap& regionNames, NameMap& cityNames,
                                       bool regionParentsKnown, bool cityParentsKnown, uint16_t regionParent,
                                       uint32_t cityParent) {
    bool regionsMissing = !regionIds.empty() && !m_Cache.getRegionNames(regionIds, regionNames, true);
    bool citiesMissing = !cityIds.empty() && !m_Cache.getCityNames(cityIds, cityNames, true);
    if (!regionsMissing && !citiesMissing) return CE_NO_ERROR;

    // With cities 5 and 9 wanted and 5 cached, only 9 is requested.
    std::set<int> missingRegions, missingCities;
    for (int id : regionIds)
        if (!regionNames.count(id)) missingRegions.insert(id);
    for (int id : cityIds)
        if (!cityNames.count(id)) missingCities.insert(id);

    uint8_t flags = 0;
    if (!regionParentsKnown) flags |= proto::kNamesWantRegionParents;
    if (!cityParentsKnown) flags |= proto::kNamesWantCityParents;
    auto request = proto::newRequest(proto::kRequestNames);
    proto::writeNames(*request, m_Cache.getDBTimeStamp(), missingRegions, missingCities, flags);
    if (!sendRequest(connection, *request)) return CE_WRITE_ERROR;
    auto [status, answer] = receiveAnswer(connection);
    if (status != CE_NO_ERROR) return status;

    NameMap newRegionNames, newCityNames;
    ClientCache::ParentMap newRegionParents, newCityParents;
    // The answer holds regions before cities, and both reads advance the same buffer, so their
    // order must stay. The flag passed here has to match the one sent, since it tells whether
    // parents are in the answer.
    proto::readNames(*answer, missingRegions, !regionParentsKnown, newRegionNames, newRegionParents);
    if (regionParentsKnown)
        for (int id : missingRegions) newRegionParents[id] = regionParent;
    proto::readNames(*answer, missingCities, !cityParentsKnown, newCityNames, newCityParents);
    if (cityParentsKnown)
        for (int id : missingCities) newCityParents[id] = static_cast<int>(cityParent);

    for (const auto& [id, name] : newRegionNames) regionNames[id] = name;
    for (const auto& [id, name] : newCityNames) cityNames[id] = name;
    // Stored after receiveAnswer has taken the new time stamp, so that a change of stamp does not
    // drop these entries again.
    if (!newRegionNames.empty()) m_Cache.addRegions(newRegionNames, newRegionParents);
    if (!newCityNames.empty()) m_Cache.addCities(newCityNames, newCityParents);
    return CE_NO_ERROR;
}

ClientError ClientClient::operationRegions(Connection& connection, uint16_t countryId, NameMap& result) {
    std::set<int> ids;
    // Looked up again on the worker because an earlier request in the queue may have fetched the
    // list meanwhile.
    if (!m_Cache.getRegionsOfCountry(countryId, ids)) {
        auto request = proto::newRequest(proto::kRequestRegions);
        proto::writeRegions(*request, m_Cache.getDBTimeStamp(), countryId);
        if (!sendRequest(connection, *request)) return CE_WRITE_ERROR;
        auto [status, answer] = receiveAnswer(connection);
        if (status != CE_NO_ERROR) return status;
        ids = proto::readIdList(*answer);
        m_Cache.setRegionsOfCountry(countryId, ids);
    }
    NameMap unusedCityNames;
    // Each region in the list has countryId as its parent, so the service need not send parents.
    // An empty list succeeds without a names request.
    return resolveNames(connection, ids, {}, result, unusedCityNames, true, true, countryId, 0);
}

ClientError ClientClient::operationCities(Connection& connection, uint32_t regionId, NameMap& result) {
    std::set<int> ids;
    if (!m_Cache.getCitiesOfRegion(static_cast<int>(regionId), ids)) {
        auto request = proto::newRequest(proto::kRequestCities);
        proto::writeCities(*request, m_Cache.getDBTimeStamp(), regionId);
        if (!sendRequest(connection, *request)) return CE_WRITE_ERROR;
        auto [status, answer] = receiveAnswer(connection);
        if (status != CE_NO_ERROR) return status;
        ids = proto::readIdList(*answer);
        m_Cache.setCitiesOfRegion(static_cast<int>(regionId), ids);
    }
    NameMap unusedRegionNames;
    // The mirror case: regionId is the parent of each listed city, and the region arguments are
    // unused.
    return resolveNames(connection, {}, ids, unusedRegionNames, result, true, true, 0, regionId);
}

// The records carry only city ids, so the places are resolved upwards in steps: city names and
// their regions, then region names and their countries, then the country name from the built-in
// table.
ClientError ClientClient::operationFindServers(Connection& connection, const FindServerFilter& filter,
                                               ServerList& result) {
    auto request = proto::newRequest(proto::kRequestFindServers);
    proto::writeFindServers(*request, m_Cache.getDBTimeStamp(), filter);
    if (!sendRequest(connection, *request)) return CE_WRITE_ERROR;
    auto [status, answer] = receiveAnswer(connection);
    if (status != CE_NO_ERROR) return status;
    // An accepted search ends any pause the service asked for earlier.
    m_NextRequestTime = 0;

    std::set<int> cityIds;
    ServerList found;
    proto::readServerRecords(*answer, found, cityIds);

    NameMap cityNames, unusedNames;
    ClientError r = resolveNames(connection, {}, cityIds, unusedNames, cityNames, true, false, 0, 0);
    if (r != CE_NO_ERROR) return r;
    ClientCache::ParentMap cityParents;
    // The names answer may bring a new time stamp, which drops the cache. If city 5 was cached and
    // only 9 was fetched, 9 is stored again but the parent of 5 is gone. The search then fails,
    // and the emptied cache makes the next one fetch all places afresh.
    if (!m_Cache.getCityParents(cityIds, cityParents, false)) {
        m_Cache.clear();
        return CE_SERVER_DB_OUT_OF_SYNC;
    }
    std::set<int> regionIds;
    for (ServerData& d : found) {
        d.cityName = cityNames[static_cast<int>(d.cityId)];
        // The check above proved that each id in cityIds has a parent, so the region comes from
        // the cache's current state.
        d.regionId = static_cast<uint32_t>(cityParents[static_cast<int>(d.cityId)]);
        regionIds.insert(static_cast<int>(d.regionId));
    }

    NameMap regionNames;
    unusedNames.clear();
    // Region parents are wanted this time, because regions found through their cities may lie in
    // different countries.
    r = resolveNames(connection, regionIds, {}, regionNames, unusedNames, false, true, 0, 0);
    if (r != CE_NO_ERROR) return r;
    ClientCache::ParentMap regionParents;
    // The same check one level up: a stamp change during the second names request can drop regions
    // that were cached before.
    if (!m_Cache.getRegionParents(regionIds, regionParents, false)) {
        m_Cache.clear();
        return CE_SERVER_DB_OUT_OF_SYNC;
    }
    for (ServerData& d : found) {
        d.regionName = regionNames[static_cast<int>(d.regionId)];
        d.countryId = static_cast<uint16_t>(regionParents[static_cast<int>(d.regionId)]);
        d.countryName = countryName(d.countryId);
    }
    // Handed over only when complete: a names step that failed part way
    // would otherwise leave servers without city, region or country in the
    // caller's list, shown as if the service had named no place for them.
    result.splice(result.end(), found);
    return CE_NO_ERROR;
}

}  // namespace Vocamesh3WebList
