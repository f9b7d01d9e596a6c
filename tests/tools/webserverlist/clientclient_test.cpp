/*
 * Drives ClientClient against a FakeServerListService on the loopback address and checks results,
 * error codes, callback threads and the exact bytes sent. Requests are given a callback from a
 * Recorder, which notes the id, the error and the calling thread, and a shared result object that
 * is to be read only once that callback has been recorded. A request that returns a nonzero id is
 * answered later, normally from another thread; one that returns 0 has already been answered from
 * the cache on the caller's thread. A Recorder for later answers is declared before its client,
 * because destroying the client can still produce callbacks.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fakeserverlistservice.h"
#include "tests/accounting/pendingconnects.h"
#include "tools/webserverlist/clientclient.h"

using namespace Vocamesh3WebList;
using Vocamesh3Accounting::NetworkAddress;
using namespace serverlisttest;

namespace {

using NameMap = ClientClient::NameMap;
using ServerList = ClientClient::ServerList;

// The thread is kept because the tests tell an answer made by the client's worker from one given
// on the caller's own thread.
struct Call {
    uint32_t id;
    ClientError error;
    std::thread::id thread;
};

// Collects callback calls from whichever thread makes them.
class Recorder {
public:
    // The lambda holds a plain pointer to this Recorder, so the Recorder has to outlive the
    // requests it was handed to, including those cancelled by the client's destructor. One
    // Recorder can serve several requests.
    ClientClient::CallbackItem* callback(std::function<void()> extra = {}) {
        return ClientClient::makeCallback([this, extra](uint32_t id, ClientError e) {
            {
                // The lock covers the push alone. extra may issue another request whose callback
                // lands in this same Recorder on this same thread, and holding the mutex then
                // would lock it twice.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_calls.push_back({id, e, std::this_thread::get_id()});
            }
            m_cv.notify_all();
            // Runs last, so a call is recorded even when extra throws. A waitFor that has returned
            // therefore says nothing about whether extra has finished.
            if (extra) extra();
        });
    }
    // Counts from the Recorder's creation, not from the last wait, so a second answer is awaited
    // with waitFor(2). Returns false after 20 seconds, which keeps a lost callback from hanging
    // the run.
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_calls.size() >= n; });
    }
    // Hands out a copy, so a test can index it while the worker goes on adding calls.
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // For tests that expect a single answer. If none came in time, the EXPECT lines have already
    // marked the failure and the placeholder merely avoids indexing an empty vector.
    Call only() {
        EXPECT_TRUE(waitFor(1));
        auto c = calls();
        EXPECT_EQ(c.size(), 1u);
        return c.empty() ? Call{0, CE_NO_ERROR, {}} : c[0];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Call> m_calls;
};

// Start value of the fake clock in the pause test, in seconds. The checks there depend only on how
// far the clock moves from it.
constexpr int64_t kNow = 1'700'000'000;

NetworkAddress serviceAt(uint16_t port) { return NetworkAddress("127.0.0.1", port, true); }

// Gives an empty array for a frame that never arrived, so the comparison fails with a message
// instead of reading past the end of the vector.
Bytes frameBytes(const std::vector<ReceivedFrame>& frames, size_t i) {
    return i < frames.size() ? frames[i].bytes : Bytes{};
}

// The standard world's answers as the client should present them.
void expectStandardServers(const ServerList& list) {
    // The lines below step through three entries without looking for the end, so a wrong size has
    // to stop here. ASSERT leaves only this helper, not the calling test. The order is that of
    // FakeWorld::standard(), which the service keeps when it writes its records.
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    EXPECT_EQ(it->name, "Alpha");
    EXPECT_EQ(it->address, "192.0.2.10");
    EXPECT_EQ(it->port, 9987);
    EXPECT_EQ(it->cityId, 100u);
    // Names are UTF-8 bytes. A hex escape swallows every hex digit after it, so a name with a
    // letter from a to f right behind an escape needs a split literal.
    EXPECT_EQ(it->cityName, "M\xC3\xBCnchen");
    EXPECT_EQ(it->regionId, 10u);
    EXPECT_EQ(it->regionName, "Bayern");
    EXPECT_EQ(it->countryId, 83);
    // The service sends only the country's number, 83 here, so the name has to come from the
    // client's side.
    EXPECT_EQ(it->countryName, "GERMANY");
    EXPECT_EQ(it->flags, 1u);
    EXPECT_EQ(it->maxClients, 32);
    EXPECT_EQ(it->currentClients, 5);
    ++it;
    EXPECT_EQ(it->name, "Beta \xC3\x9C");
    EXPECT_EQ(it->address, "2001:db8::5");
    EXPECT_EQ(it->port, 9351);
    EXPECT_EQ(it->cityName, "K\xC3\xB6ln");
    EXPECT_EQ(it->regionName, "Nordrhein-Westfalen");
    EXPECT_EQ(it->countryName, "GERMANY");
    EXPECT_EQ(it->flags, 6u);
    ++it;
    EXPECT_EQ(it->name, "Gamma");
    EXPECT_EQ(it->cityName, "Amsterdam");
    EXPECT_EQ(it->regionName, "Noord-Holland");
    EXPECT_EQ(it->countryId, 350);
    EXPECT_EQ(it->countryName, "NETHERLANDS");
}

}  // namespace

// The first request takes two exchanges, one for the region ids of country 83 and one for their
// names, before its callback runs. The second is met from what the first left in the cache.
TEST(ServerListClient, RegionsComeFromTheServiceThenFromTheCache) {
    Recorder rec;
    FakeServerListService service;
    {
        ClientClient client(serviceAt(service.port()));
        auto result = std::make_shared<NameMap>();
        uint32_t id = client.requestRegionsForCountry(83, rec.callback(), result);
        EXPECT_EQ(id, 1u);
        Call c = rec.only();
        EXPECT_EQ(c.id, 1u);
        EXPECT_EQ(c.error, CE_NO_ERROR);
        EXPECT_NE(c.thread, std::this_thread::get_id());
        EXPECT_EQ(*result, (NameMap{{10, "Bayern"}, {11, "Nordrhein-Westfalen"}}));
        // The callback can run before the client's closing frame reaches the service, so the third
        // frame is waited for.
        ASSERT_TRUE(service.waitForFrames(3));
        auto frames = service.frames();
        ASSERT_EQ(service.handshakes().size(), 1u);
        EXPECT_EQ(service.handshakes()[0], (Bytes{'V', 'M', 'X', 'W', 1, 0, 0, 0}));
        // Four length bytes, the type 3, a four-byte database time stamp and the country: 1 + 4 +
        // 1 gives the length 6, and 83 is 0x53. The stamp is 0 because the cache holds nothing
        // yet.
        EXPECT_EQ(frameBytes(frames, 0), (Bytes{0x06, 0, 0, 0, 0x03, 0, 0, 0, 0, 0x53}));
        // Type 2 asks for names, now under the stamp 7 learned from the first answer: two regions,
        // no cities, flags 0, then the ids 10 and 11. 1 + 4 + 3 + 2 gives the length 0x0A.
        EXPECT_EQ(frameBytes(frames, 1), (Bytes{0x0A, 0, 0, 0, 0x02, 0x07, 0, 0, 0, 0x02, 0x00, 0x00, 0x0A, 0x0B}));
        // A type 0 frame ends the connection and gets no answer.
        EXPECT_EQ(frameBytes(frames, 2), (Bytes{0x01, 0, 0, 0, 0x00}));
        EXPECT_EQ(client.cache().getDBTimeStamp(), 7u);

        // Asked again: answered on this thread before the call returns.
        auto again = std::make_shared<NameMap>();
        Recorder syncRec;
        EXPECT_EQ(client.requestRegionsForCountry(83, syncRec.callback(), again), 0u);
        auto calls = syncRec.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].id, 0u);
        EXPECT_EQ(calls[0].error, CE_NO_ERROR);
        EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
        EXPECT_EQ(*again, *result);
    }
    // Read after the client is gone, so the count covers its whole life: the repeated request
    // opened no second connection.
    EXPECT_EQ(service.connectionCount(), 1);
}

// The region list of country 83 and one of its two names are cached, so only id 11 goes out. The
// marked name for 10 shows in the result that the cached text was used and joined with the fetched
// one.
TEST(ServerListClient, OnlyMissingNamesAreAskedFor) {
    Recorder rec;
    FakeServerListService service;
    ClientClient client(serviceAt(service.port()));
    // 7 is the standard world's stamp. Another nonzero value would make the service answer with
    // its out-of-sync status.
    client.cache().setDBTimeStamp(7);
    client.cache().setRegionsOfCountry(83, {10, 11});
    client.cache().addRegions({{10, "Bayern (cached)"}}, {{10, 83}});
    auto result = std::make_shared<NameMap>();
    EXPECT_NE(client.requestRegionsForCountry(83, rec.callback(), result), 0u);
    EXPECT_EQ(rec.only().error, CE_NO_ERROR);
    EXPECT_EQ(*result, (NameMap{{10, "Bayern (cached)"}, {11, "Nordrhein-Westfalen"}}));
    ASSERT_TRUE(service.waitForFrames(2));
    auto frames = service.frames();
    EXPECT_EQ(frameBytes(frames, 0), (Bytes{0x09, 0, 0, 0, 0x02, 0x07, 0, 0, 0, 0x01, 0x00, 0x00, 0x0B}));
    EXPECT_EQ(frameBytes(frames, 1), (Bytes{0x01, 0, 0, 0, 0x00}));
}

TEST(ServerListClient, CitiesOfARegionAndACountryWithoutRegions) {
    Recorder rec;
    Recorder syncRec;
    FakeServerListService service;
    ClientClient client(serviceAt(service.port()));
    auto cities = std::make_shared<NameMap>();
    EXPECT_NE(client.requestCitiesForRegion(10, rec.callback(), cities), 0u);
    ASSERT_TRUE(rec.waitFor(1));
    EXPECT_EQ(rec.calls()[0].error, CE_NO_ERROR);
    EXPECT_EQ(*cities, (NameMap{{100, "M\xC3\xBCnchen"}, {101, "N\xC3\xBCrnberg"}}));
    // The first connection has to be over before the next request, since a request queued sooner
    // could share it and the count of 2 further down would not be certain.
    ASSERT_TRUE(service.waitForConnectionsClosed(1));

    auto none = std::make_shared<NameMap>();
    // Country 17 exists in the standard world with an empty region list. That is a success without
    // entries, unlike an unknown country, which the service answers with status -8.
    EXPECT_NE(client.requestRegionsForCountry(17, rec.callback(), none), 0u);
    ASSERT_TRUE(rec.waitFor(2));
    EXPECT_EQ(rec.calls()[1].error, CE_NO_ERROR);
    EXPECT_TRUE(none->empty());
    ASSERT_TRUE(service.waitForConnectionsClosed(2));
    // No names request for an empty region list.
    EXPECT_EQ(service.framesOfType(3).size(), 1u);
    // This single names request is the one for the cities of region 10.
    EXPECT_EQ(service.framesOfType(2).size(), 1u);

    // An empty list counts as known once it has been fetched, so it is answered from the cache
    // like a full one.
    EXPECT_EQ(client.requestRegionsForCountry(17, syncRec.callback(), none), 0u);
    ASSERT_EQ(syncRec.calls().size(), 1u);
    EXPECT_EQ(syncRec.calls()[0].error, CE_NO_ERROR);
    EXPECT_EQ(client.requestCitiesForRegion(10, syncRec.callback(), std::make_shared<NameMap>()), 0u);
    EXPECT_EQ(service.connectionCount(), 2);
}

// A search brings back city ids. A type 2 request then fetches the city names with their regions,
// and another one the region names with their countries, so each level already cached saves a
// round trip. Every case gets a fresh service and client, which keeps one case's cache and frames
// out of the next.
TEST(ServerListClient, FindServersTakesOneToThreeRoundTripsOnOneConnection) {
    struct Case {
        const char* what;
        bool citiesCached;
        bool regionsCached;
        size_t namesRequests;
    };
    const Case cases[] = {
        {"cold cache", false, false, 2},
        {"cities known", true, false, 1},
        {"everything known", true, true, 0},
    };
    for (const Case& c : cases) {
        FakeServerListService service;
        Recorder rec;
        ClientClient client(serviceAt(service.port()));
        // The cached places get the service's own stamp, so the search that quotes it is accepted.
        // A cold cache quotes 0, which the service takes as well.
        if (c.citiesCached || c.regionsCached) client.cache().setDBTimeStamp(7);
        if (c.citiesCached)
            client.cache().addCities({{100, "M\xC3\xBCnchen"}, {110, "K\xC3\xB6ln"}, {200, "Amsterdam"}},
                                     {{100, 10}, {110, 11}, {200, 20}});
        if (c.regionsCached)
            client.cache().addRegions({{10, "Bayern"}, {11, "Nordrhein-Westfalen"}, {20, "Noord-Holland"}},
                                      {{10, 83}, {11, 83}, {20, 350}});
        auto servers = std::make_shared<ServerList>();
        EXPECT_NE(client.requestServers(FindServerFilter(), rec.callback(), servers), 0u) << c.what;
        EXPECT_EQ(rec.only().error, CE_NO_ERROR) << c.what;
        expectStandardServers(*servers);
        ASSERT_TRUE(service.waitForConnectionsClosed(1)) << c.what;
        auto frames = service.frames();
        // One search frame, the names requests and the closing frame: 4, 3 and 2 frames for the
        // three cases.
        ASSERT_EQ(frames.size(), 2 + c.namesRequests) << c.what;
        for (const ReceivedFrame& f : frames) EXPECT_EQ(f.connection, 1) << c.what;
        uint8_t ts = c.citiesCached ? 7 : 0;
        EXPECT_EQ(frames[0].bytes, (Bytes{0x06, 0, 0, 0, 0x01, ts, 0, 0, 0, 0x00})) << c.what;
        // The stamp is 7 although the search went out with 0, as the client takes it over from the
        // search's answer. The city ids are 100, 110 and 200, the last written as 0xC8 0x01
        // because each byte carries seven bits. Flag 2 asks for the region of each city, flag 1 in
        // the following frame for the country of each region.
        if (c.namesRequests == 2) {
            EXPECT_EQ(frames[1].bytes,
                      (Bytes{0x0C, 0, 0, 0, 0x02, 7, 0, 0, 0, 0x00, 0x03, 0x02, 0x64, 0x6E, 0xC8, 0x01}));
            EXPECT_EQ(frames[2].bytes, (Bytes{0x0B, 0, 0, 0, 0x02, 7, 0, 0, 0, 0x03, 0x00, 0x01, 0x0A, 0x0B, 0x14}));
        }
        // With the cities cached, their regions 10, 11 and 20 are known at once, so this equals
        // the second names request of the cold case.
        if (c.namesRequests == 1) {
            EXPECT_EQ(frames[1].bytes, (Bytes{0x0B, 0, 0, 0, 0x02, 7, 0, 0, 0, 0x03, 0x00, 0x01, 0x0A, 0x0B, 0x14}));
        }
        EXPECT_EQ(frames.back().bytes, (Bytes{0x01, 0, 0, 0, 0x00})) << c.what;
    }
}

// The service matches name mode 1 as a substring. No server qualifies, so there are no city ids to
// look up, and the empty list is still a success.
TEST(ServerListClient, FindServersWithNoMatchAsksForNoNames) {
    Recorder rec;
    FakeServerListService service;
    ClientClient client(serviceAt(service.port()));
    FindServerFilter filter;
    filter.setNameFilter(1, "nothing like this");
    auto servers = std::make_shared<ServerList>();
    client.requestServers(filter, rec.callback(), servers);
    EXPECT_EQ(rec.only().error, CE_NO_ERROR);
    EXPECT_TRUE(servers->empty());
    ASSERT_TRUE(service.waitForConnectionsClosed(1));
    EXPECT_EQ(service.framesOfType(2).size(), 0u);
}

// Nothing is cached, so all three requests are queued. Each has to fail through its own callback,
// in the order of the ids, and not just the one that met the refused connect.
TEST(ServerListClient, UnreachableServiceFailsEveryRequestInOrder) {
    Recorder rec;
    ClientClient client(serviceAt(FakeServerListService::unusedPort()));
    std::vector<uint32_t> ids;
    ids.push_back(client.requestRegionsForCountry(83, rec.callback(), std::make_shared<NameMap>()));
    ids.push_back(client.requestCitiesForRegion(10, rec.callback(), std::make_shared<NameMap>()));
    ids.push_back(client.requestServers(FindServerFilter(), rec.callback(), std::make_shared<ServerList>()));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3}));
    ASSERT_TRUE(rec.waitFor(3));
    auto calls = rec.calls();
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].id, ids[i]);
        EXPECT_EQ(calls[i].error, CE_COULD_NOT_CONTACT_SERVER);
        EXPECT_NE(calls[i].thread, std::this_thread::get_id());
    }
}

// Port 0 cannot be connected to. The failure has to arrive through the callback like a refused
// connect, not out of the constructor or the request call.
TEST(ServerListClient, UnusableAddressIsACouldNotContact) {
    Recorder rec;
    ClientClient client(NetworkAddress("127.0.0.1", 0, true));
    client.requestServers(FindServerFilter(), rec.callback(), std::make_shared<ServerList>());
    EXPECT_EQ(rec.only().error, CE_COULD_NOT_CONTACT_SERVER);
}

// A return value of 0 means the request was answered from the cache, so handing out 0 as an id
// after 0xFFFFFFFF would tell the caller that a waiting request is already done.
TEST(ServerListClient, RequestIdsSkipZeroWhenTheyWrap) {
    Recorder rec;
    ClientClient client(serviceAt(FakeServerListService::unusedPort()));
    client.setNextRequestIdForTest(0xFFFFFFFFu);
    EXPECT_EQ(client.requestServers(FindServerFilter(), rec.callback(), std::make_shared<ServerList>()),
              0xFFFFFFFFu);
    EXPECT_EQ(client.requestServers(FindServerFilter(), rec.callback(), std::make_shared<ServerList>()), 1u);
    ASSERT_TRUE(rec.waitFor(2));
}

// Each row spoils the answer to a first request and then lets a second one follow. The first
// callback must report the row's error, and the second must succeed, on the same connection or on
// a new one.
TEST(ServerListClient, BadAnswersTable) {
    struct Case {
        const char* what;
        FakeAction action;
        ClientError expected;
        bool connectionKept;
    };
    // 8192 bytes is the largest answer taken, here real fields with zeros behind them, while 0 and
    // 8193 are read errors. A complete frame with status 0 whose fields run out gives CE_EXCEPTION
    // but keeps the connection, since the next frame still starts where it is expected. Byte 0xFC
    // is status -4, the pause, and 0xF4 is -12.
    const Case cases[] = {
        {"length 0", {FakeAction::LengthField, 0, {}}, CE_READ_ERROR, false},
        {"length 8193", {FakeAction::LengthField, 8193, {}}, CE_READ_ERROR, false},
        {"length 8192", {FakeAction::LengthField, 8192, {}}, CE_NO_ERROR, true},
        {"status byte 0x01", {FakeAction::RawAnswer, 0, frame({0x01})}, CE_READ_ERROR, false},
        {"status byte 0x7F", {FakeAction::RawAnswer, 0, frame({0x7F, 0, 0, 0, 0})}, CE_READ_ERROR, false},
        {"status byte 0xF4", {FakeAction::RawAnswer, 0, frame({0xF4})}, CE_READ_ERROR, false},
        {"payload cut short", {FakeAction::Truncate, 0, {}}, CE_READ_ERROR, false},
        {"length field cut short", {FakeAction::RawThenClose, 0, {0x05, 0x00}}, CE_READ_ERROR, false},
        {"service status", {FakeAction::Status, -8, {}}, CE_INVALID_COUNTRY_ID, false},
        {"general error", {FakeAction::Status, -1, {}}, CE_GENERAL_ERROR, false},
        {"answer shorter than its fields", {FakeAction::FieldShort, 0, {}}, CE_EXCEPTION, true},
        {"time stamp missing", {FakeAction::RawAnswer, 0, frame({0x00, 0x07})}, CE_EXCEPTION, true},
        {"closed without answer", {FakeAction::CloseNow, 0, {}}, CE_READ_ERROR, false},
        {"pause without its seconds", {FakeAction::RawAnswer, 0, frame({0xFC})}, CE_EXCEPTION, false},
        {"pause of 2^32-1 seconds", {FakeAction::Pause, -1, {}}, CE_TOO_MANY_QUERIES, false},
    };
    for (const Case& c : cases) {
        FakeServerListService service;
        // Queued before the client exists, so the first request is sure to meet it.
        service.pushAction(c.action);
        Recorder rec;
        ClientClient client(serviceAt(service.port()));
        // The second request is queued by the first callback, so it runs in the
        // same burst: on the same connection unless the first one closed it.
        std::atomic<bool> queued{false};
        auto result = std::make_shared<NameMap>();
        client.requestRegionsForCountry(83, rec.callback([&] {
            if (!queued.exchange(true))
                client.requestCitiesForRegion(11, rec.callback(), std::make_shared<NameMap>());
        }),
                                        result);
        ASSERT_TRUE(rec.waitFor(2)) << c.what;
        auto calls = rec.calls();
        EXPECT_EQ(calls[0].error, c.expected) << c.what;
        EXPECT_EQ(calls[1].error, CE_NO_ERROR) << c.what;
        // Waiting for the close makes the count final: one connection if both requests shared it,
        // two if the first answer cost the client its connection.
        ASSERT_TRUE(service.waitForConnectionsClosed(c.connectionKept ? 1 : 2)) << c.what;
        EXPECT_EQ(service.connectionCount(), c.connectionKept ? 1 : 2) << c.what;
        if (c.expected == CE_NO_ERROR) {
            EXPECT_EQ(*result, (NameMap{{10, "Bayern"}, {11, "Nordrhein-Westfalen"}})) << c.what;
        }
    }
}

// A pause of up to 300 seconds is reported as sent, while 301 and 0 are both reported as 0. The
// search itself fails with CE_TOO_MANY_QUERIES in all four rows.
TEST(ServerListClient, PauseIsReportedAndClearedByTheNextSearch) {
    struct Case {
        int32_t pause;
        int32_t reported;
    };
    const Case cases[] = {{90, 90}, {300, 300}, {301, 0}, {0, 0}};
    for (const Case& c : cases) {
        FakeServerListService service;
        service.pushAction({FakeAction::Pause, c.pause, {}});
        std::atomic<int64_t> now{kNow};
        Recorder rec;
        // The client reads this clock in place of the real one, so the pause can run down without
        // waiting.
        ClientClient client(serviceAt(service.port()), [&] { return now.load(); });
        EXPECT_EQ(client.secondsUntilNextRequest(), 0);
        client.requestServers(FindServerFilter(), rec.callback(), std::make_shared<ServerList>());
        ASSERT_TRUE(rec.waitFor(1));
        EXPECT_EQ(rec.calls()[0].error, CE_TOO_MANY_QUERIES) << c.pause;
        EXPECT_EQ(client.secondsUntilNextRequest(), c.reported) << c.pause;
        if (c.pause == 90) {
            // With 89 of the 90 seconds gone 1 is left, and one second later none.
            now += 89;
            EXPECT_EQ(client.secondsUntilNextRequest(), 1);
            now += 1;
            EXPECT_EQ(client.secondsUntilNextRequest(), 0);
            // Puts the clock back to the start, where the pause would have its full 90 seconds to
            // run again. The 0 at the end can then come only from the search having cleared it.
            now -= 90;
            client.requestServers(FindServerFilter(), rec.callback(), std::make_shared<ServerList>());
            ASSERT_TRUE(rec.waitFor(2));
            EXPECT_EQ(rec.calls()[1].error, CE_NO_ERROR);
            EXPECT_EQ(client.secondsUntilNextRequest(), 0);
        }
    }
}

// The search quotes stamp 5 to a service at 7 and gets status -11. The client reports this and
// leaves the retry to the caller, whose next search quotes 0 and is accepted.
TEST(ServerListClient, OutOfSyncEmptiesTheCacheAndTheRetryFetchesAfresh) {
    Recorder rec;
    FakeServerListService service;  // database time stamp 7
    ClientClient client(serviceAt(service.port()));
    client.cache().setDBTimeStamp(5);
    client.cache().addCities({{100, "Old name"}}, {{100, 10}});
    client.cache().addRegions({{10, "Old region"}}, {{10, 83}});
    auto first = std::make_shared<ServerList>();
    client.requestServers(FindServerFilter(), rec.callback(), first);
    ASSERT_TRUE(rec.waitFor(1));
    EXPECT_EQ(rec.calls()[0].error, CE_SERVER_DB_OUT_OF_SYNC);
    // Read straight after the callback was recorded, so the cache has to be emptied before the
    // callback runs.
    EXPECT_EQ(client.cache().getDBTimeStamp(), 0u);
    NameMap names;
    EXPECT_FALSE(client.cache().getCityNames({100}, names, true));

    auto second = std::make_shared<ServerList>();
    client.requestServers(FindServerFilter(), rec.callback(), second);
    ASSERT_TRUE(rec.waitFor(2));
    EXPECT_EQ(rec.calls()[1].error, CE_NO_ERROR);
    expectStandardServers(*second);
    EXPECT_EQ(client.cache().getDBTimeStamp(), 7u);
    ASSERT_TRUE(service.waitForConnectionsClosed(2));
    auto finds = service.framesOfType(1);
    ASSERT_EQ(finds.size(), 2u);
    EXPECT_EQ(finds[0].bytes, (Bytes{0x06, 0, 0, 0, 0x01, 5, 0, 0, 0, 0x00}));
    EXPECT_EQ(finds[1].bytes, (Bytes{0x06, 0, 0, 0, 0x01, 0, 0, 0, 0, 0x00}));
    EXPECT_EQ(finds[1].connection, 2);
    // Both belong to the retry, one for the cities and one for the regions. The refused search
    // never got as far as names.
    EXPECT_EQ(service.framesOfType(2).size(), 2u);
}

// An answer under a newer database time stamp drops the places cached under
// the older one. Only taking the new stamp would keep the stale names under
// it, in memory and in the stored cache file, as if they were current.
TEST(ServerListClient, ANewTimeStampInAnAnswerDropsTheNamesCachedUnderTheOldOne) {
    Recorder rec;
    FakeServerListService service;  // database time stamp 7
    // Otherwise the service would refuse stamp 5 with -11, and the client would never see a good
    // answer under a different stamp.
    service.setAcceptAnyTimestamp(true);
    ClientClient client(serviceAt(service.port()));
    client.cache().setDBTimeStamp(5);
    client.cache().addRegions({{10, "Old region"}}, {{10, 83}});
    auto result = std::make_shared<NameMap>();
    client.requestRegionsForCountry(83, rec.callback(), result);
    ASSERT_TRUE(rec.waitFor(1));
    EXPECT_EQ(rec.calls()[0].error, CE_NO_ERROR);
    // If the entry for 10 had outlived the new stamp, the names request would have asked for 11
    // alone and the result would hold "Old region".
    EXPECT_EQ(*result, (NameMap{{10, "Bayern"}, {11, "Nordrhein-Westfalen"}}));
    EXPECT_EQ(client.cache().getDBTimeStamp(), 7u);
    NameMap cached;
    EXPECT_TRUE(client.cache().getRegionNames({10}, cached, true));
    EXPECT_EQ(cached, (NameMap{{10, "Bayern"}}));
}

// A search and the names that go with it must come from one state of the database. Here the stamp
// moves from 7 to 8 between the two answers.
TEST(ServerListClient, DatabaseChangeInsideASearchIsOutOfSync) {
    Recorder rec;
    FakeServerListService service;
    // Lets the names request quoting 7 through after the move to 8. A refusal with -11 would give
    // the same error without reaching the client's own comparison of the two stamps.
    service.setAcceptAnyTimestamp(true);
    service.pushAction({FakeAction::Normal, 0, {}});        // the search, time stamp 7
    service.pushAction({FakeAction::NewTimestamp, 8, {}});  // the city names, time stamp 8
    ClientClient client(serviceAt(service.port()));
    client.cache().setDBTimeStamp(7);
    // Only city 100 is known, so 110 and 200 have to be asked for and the second action is
    // reached.
    client.cache().addCities({{100, "M\xC3\xBCnchen"}}, {{100, 10}});
    auto first = std::make_shared<ServerList>();
    client.requestServers(FindServerFilter(), rec.callback(), first);
    ASSERT_TRUE(rec.waitFor(1));
    EXPECT_EQ(rec.calls()[0].error, CE_SERVER_DB_OUT_OF_SYNC);
    EXPECT_EQ(client.cache().getDBTimeStamp(), 0u);

    auto second = std::make_shared<ServerList>();
    client.requestServers(FindServerFilter(), rec.callback(), second);
    ASSERT_TRUE(rec.waitFor(2));
    EXPECT_EQ(rec.calls()[1].error, CE_NO_ERROR);
    expectStandardServers(*second);
    // No action is left for the retry, and the service stays at 8, so all its answers agree.
    EXPECT_EQ(client.cache().getDBTimeStamp(), 8u);
}

TEST(ServerListClient, DestroyingDuringAStalledRequestCancelsEverything) {
    Recorder rec;
    FakeServerListService service;
    service.pushAction({FakeAction::Stall, 0, {}});
    std::vector<uint32_t> ids;
    {
        ClientClient client(serviceAt(service.port()));
        ids.push_back(client.requestRegionsForCountry(83, rec.callback(), std::make_shared<NameMap>()));
        // Makes sure the first request is on the wire before the others are queued, so that it
        // alone is in progress when the client is destroyed.
        ASSERT_TRUE(service.waitForFrames(1));
        ids.push_back(client.requestCitiesForRegion(10, rec.callback(), std::make_shared<NameMap>()));
        ids.push_back(client.requestServers(FindServerFilter(), rec.callback(), std::make_shared<ServerList>()));
    }
    // There is no wait here because the destructor must have delivered all three callbacks before
    // it returns.
    auto calls = rec.calls();
    ASSERT_EQ(calls.size(), 3u);
    for (const Call& c : calls) {
        EXPECT_EQ(c.error, CE_CANCELED) << c.id;
        // The waiting ones are answered by the destroying thread.
        if (c.id != ids[0]) {
            EXPECT_EQ(c.thread, std::this_thread::get_id());
        } else {
            EXPECT_NE(c.thread, std::this_thread::get_id());
        }
    }
    EXPECT_TRUE(service.waitForConnectionsClosed(1));
}

TEST(ServerListClient, DestroyingWhileTheConnectHangsDoesNotWait) {
    // A listener whose backlog is full drops further connection attempts, so
    // the client's connect stays pending until it is cancelled.
    FullListener full;
    ASSERT_TRUE(full.acceptQueueFull());
    uint16_t port = full.port();
    Recorder rec;
    {
        ClientClient client(serviceAt(port));
        client.requestServers(FindServerFilter(), rec.callback(), std::make_shared<ServerList>());
        client.requestServers(FindServerFilter(), rec.callback(), std::make_shared<ServerList>());
        bool inConnect = false;
        // Waits up to 500 times 10 ms, about five seconds, for the connect to show up. Destroying
        // the client sooner could cancel the request before its connect had begun.
        for (int i = 0; i < 500 && !inConnect; ++i) {
            inConnect = full.pending() > 0;
            if (!inConnect) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(inConnect);
    }
    auto calls = rec.calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const Call& c : calls) {
        EXPECT_EQ(c.error, CE_CANCELED);
        // Unlike the stalled request in the test above, a request whose connect is still pending
        // is reported by the destroying thread too.
        EXPECT_EQ(c.thread, std::this_thread::get_id());
    }
}

// The Recorder notes the call before the exception leaves it, so waitFor still counts it. The
// second search then shows that the worker is running.
TEST(ServerListClient, ThrowingCallbackDoesNotStopTheWorker) {
    Recorder rec;
    Recorder syncRec;
    FakeServerListService service;
    ClientClient client(serviceAt(service.port()));
    client.requestServers(FindServerFilter(), rec.callback([] { throw std::runtime_error("caller bug"); }),
                          std::make_shared<ServerList>());
    ASSERT_TRUE(rec.waitFor(1));
    auto servers = std::make_shared<ServerList>();
    client.requestServers(FindServerFilter(), rec.callback(), servers);
    ASSERT_TRUE(rec.waitFor(2));
    EXPECT_EQ(rec.calls()[1].error, CE_NO_ERROR);
    EXPECT_EQ(servers->size(), 3u);

    // A throwing callback answered from the cache does not escape either.
    EXPECT_EQ(client.requestRegionsForCountry(83, syncRec.callback(), std::make_shared<NameMap>()) == 0, false);
    ASSERT_TRUE(syncRec.waitFor(1));
    // Throws an int, so catching std::exception alone would let it out. The callback runs on this
    // thread, inside the request call.
    EXPECT_EQ(client.requestRegionsForCountry(83, syncRec.callback([] { throw 5; }), std::make_shared<NameMap>()),
              0u);
}

TEST(ServerListClient, RefusedConnectionFailsTheRequest) {
    Recorder rec;
    FakeServerListService service;
    service.setRefuseConnections(true);
    ClientClient client(serviceAt(service.port()));
    client.requestServers(FindServerFilter(), rec.callback(), std::make_shared<ServerList>());
    ClientError e = rec.only().error;
    // The service accepts and closes at once without reading the handshake. How far the client
    // gets before it notices depends on timing, so three errors are possible.
    EXPECT_TRUE(e == CE_COULD_NOT_CONTACT_SERVER || e == CE_WRITE_ERROR || e == CE_READ_ERROR) << e;
}

TEST(ServerListClient, CacheFileCarriesPlacesToTheNextRun) {
    Recorder rec;
    FakeServerListService service;
    // The process id keeps test runs side by side from sharing one file.
    auto path = (std::filesystem::temp_directory_path() /
                 ("vmx_serverlist_client_" + std::to_string(::getpid()) + ".dat"))
                    .string();
    {
        // Hides the outer rec inside this block; the outer one is left for the second client.
        Recorder rec;
        ClientClient client(serviceAt(service.port()));
        client.requestCitiesForRegion(10, rec.callback(), std::make_shared<NameMap>());
        ASSERT_TRUE(rec.waitFor(1));
        ASSERT_TRUE(client.saveCache(path));
    }
    ClientClient next(serviceAt(service.port()));
    ASSERT_TRUE(next.loadCache(path));
    auto cities = std::make_shared<NameMap>();
    // The return value 0 shows that the loaded file alone was enough, and the single connection
    // counted below is the first client's.
    EXPECT_EQ(next.requestCitiesForRegion(10, rec.callback(), cities), 0u);
    EXPECT_EQ(*cities, (NameMap{{100, "M\xC3\xBCnchen"}, {101, "N\xC3\xBCrnberg"}}));
    ASSERT_TRUE(service.waitForConnectionsClosed(1));
    EXPECT_EQ(service.connectionCount(), 1);
    std::filesystem::remove(path);
}
