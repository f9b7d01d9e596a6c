#pragma once
// Client of the public server-list service: regions of a country, cities of a
// region and servers matching a filter. Answers come from the cache where it
// can; everything else is queued for one worker thread that talks to the
// service over one TCP connection per burst of queued requests.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "accounting/iobuffer.h"
#include "accounting/networkaddress.h"
#include "accounting/tcpconnectionbase.h"
#include "tools/webserverlist/clientcache.h"
#include "tools/webserverlist/clienterror.h"
#include "tools/webserverlist/findserverfilter.h"
#include "tools/webserverlist/serverdata.h"

namespace Vocamesh3WebList {

class ClientClient {
public:
    using Connection = std::shared_ptr<Vocamesh3Accounting::TCPConnectionBase>;
    using NameMap = std::map<int, std::string>;
    using ServerList = std::list<ServerData>;
    // Seconds since 1970; injectable for the pause rule.
    using Clock = std::function<int64_t()>;

    // One per request, owned by the client from the request call on and
    // deleted right after it was called.
    class CallbackItem {
    public:
        virtual ~CallbackItem() = default;
        virtual void operator()(uint32_t requestId, ClientError error) = 0;
    };

    template <class F>
    class CallbackItemProc : public CallbackItem {
    public:
        explicit CallbackItemProc(F f) : m_f(std::move(f)) {}
        void operator()(uint32_t requestId, ClientError error) override { m_f(requestId, error); }

    private:
        F m_f;
    };

    template <class F>
    static CallbackItem* makeCallback(F f) {
        return new CallbackItemProc<F>(std::move(f));
    }

    class OperationProc {
    public:
        virtual ~OperationProc() = default;
        virtual ClientError operator()(Connection& connection) = 0;
    };

    template <class F>
    class OperationProcProc : public OperationProc {
    public:
        explicit OperationProcProc(F f) : m_f(std::move(f)) {}
        ClientError operator()(Connection& connection) override { return m_f(connection); }

    private:
        F m_f;
    };

    // The service's address, resolution deferred (host setting, port 2010).
    explicit ClientClient(const Vocamesh3Accounting::NetworkAddress& serverAddress, Clock clock = {});
    ~ClientClient();
    ClientClient(const ClientClient&) = delete;
    ClientClient& operator=(const ClientClient&) = delete;

    bool loadCache(const std::string& path);
    bool saveCache(const std::string& path);

    // Each returns the request id under which the callback will be called, or
    // 0 when the cache answered and the callback already ran on this thread.
    uint32_t requestRegionsForCountry(uint16_t countryId, CallbackItem* callback, std::shared_ptr<NameMap> result);
    uint32_t requestCitiesForRegion(uint32_t regionId, CallbackItem* callback, std::shared_ptr<NameMap> result);
    uint32_t requestServers(const FindServerFilter& filter, CallbackItem* callback,
                            std::shared_ptr<ServerList> result);

    // The pause the service asked for, 1 to 300 seconds, else 0.
    int32_t secondsUntilNextRequest() const;

    std::string countryName(uint16_t countryId) const;
    const std::map<int, std::string>& countries() const { return m_Countries; }
    ClientCache& cache() { return m_Cache; }

    // Lets tests reach the wrap of the request ids.
    void setNextRequestIdForTest(uint32_t id);

    // The worker thread's body.
    void operator()();

private:
    struct RequestItem {
        uint32_t id = 0;
        std::unique_ptr<CallbackItem> callback;
        std::unique_ptr<OperationProc> operation;
    };

    template <class F>
    uint32_t enqueueRequest(CallbackItem* callback, F operation);
    static void invokeCallback(CallbackItem* callback, uint32_t id, ClientError error);
    void cancelAll();
    ClientError runOperation(RequestItem& item);

    bool connectToServer(const Connection& connection);
    void closeSession(const Connection& connection);
    bool sendRequest(const Connection& connection, Vocamesh3Accounting::IOBuffer& request);
    std::pair<ClientError, Vocamesh3Accounting::IOBuffer::Ptr> receiveAnswer(const Connection& connection);

    ClientError operationRegions(Connection& connection, uint16_t countryId, NameMap& result);
    ClientError operationCities(Connection& connection, uint32_t regionId, NameMap& result);
    ClientError operationFindServers(Connection& connection, const FindServerFilter& filter, ServerList& result);
    ClientError resolveNames(Connection& connection, const std::set<int>& regionIds, const std::set<int>& cityIds,
                             NameMap& regionNames, NameMap& cityNames, bool regionParentsKnown,
                             bool cityParentsKnown, uint16_t regionParent, uint32_t cityParent);

    std::thread m_Thread;
    std::condition_variable m_QueueCondition;
    std::mutex m_Mutex;
    std::map<int, std::string> m_Countries;
    Vocamesh3Accounting::NetworkAddress m_ServerAddress;
    uint32_t m_NextRequestId = 1;
    std::list<RequestItem*> m_Requests;
    ClientCache m_Cache;
    Connection m_pConnection;
    // The connection being opened or closed outside the mutex, so that
    // cancelAll can break off a connect or a final send that hangs.
    Connection m_pPendingConnection;
    RequestItem* m_pCurrentRequest = nullptr;
    bool m_CancelCurrent = false;
    bool m_StopRequested = false;
    std::atomic<int64_t> m_NextRequestTime{0};
    Clock m_Clock;
};

}  // namespace Vocamesh3WebList
