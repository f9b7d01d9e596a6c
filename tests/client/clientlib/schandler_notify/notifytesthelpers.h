#pragma once
// Fixture of the notification tests: a handler in the established state with
// a small model, whose every event the recorder keeps as one line of text
// ("name handlerId arg arg ..."; null texts as "(null)").

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/clientlib/serverconnectionhandler.h"
#include "common/chanclients/chanclients.h"
#include "common/properties.h"
#include "tests/client/clientlib/schandler/schandlertesthelpers.h"

namespace notifytest {

// Adds every event slot the notifications raise to the recorder's tables.
void addNotificationSlots(schtest::EventRecorder& recorder);

// The status event by which the dispatcher reports a handler's error.
std::string endedWith(uint32_t error);

using Lines = std::vector<std::string>;

// Handler id 1; channels 1 "Lobby" (default), 2 "Games" with 3 "Chess";
// own client id 5, not yet in view.
class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Injects `text` and returns the events it raised.
    Lines run(const std::string& text);
    ChanClients* model() const { return fixture->handler->chanClientsForTesting(); }
    Client* client(uint16_t clid) const { return model() ? model()->findClient(clid) : nullptr; }
    Channel* channel(uint64_t cid) const { return model() ? model()->getChannel(cid) : nullptr; }
    // Brings a client into view without a reason, events discarded.
    void enter(uint16_t clid, uint64_t cid, const std::string& nickname);
    bool connected() const;

    schtest::EventRecorder recorder;
    std::set<std::string, std::less<>> forwarded;
    std::unique_ptr<schtest::HandlerFixture> fixture;
};

// One notification text and the events it raises, in order.
struct NotificationCase {
    const char* name;
    std::string text;
    Lines events;
};

// Base of the tables of notification cases; each table derives its own
// suite from it.
class NotificationTable : public NotifyTest, public ::testing::WithParamInterface<NotificationCase> {
protected:
    void expectReportedAsSent() { EXPECT_EQ(run(GetParam().text), GetParam().events); }
};

// Names the generated tests after their cases.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

}  // namespace notifytest
