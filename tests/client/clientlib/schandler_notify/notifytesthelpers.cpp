/*
 * Turns event callbacks into lines of text and gives the notification tests the steps to inject a
 * text and compare what it raised. The slots put into the recorder's tables hand their entry name
 * and arguments to one formatting function, which passes the line to whichever recorder is
 * current. SetUp fills the tables, builds the handler on them, brings it to the established state
 * and empties the recorder. A test then places clients with enter and injects with run, and both
 * of these clear the recorder, so lines from one step do not show up in the next.
 */
#include "notifytesthelpers.h"

#include <sstream>

namespace notifytest {

namespace {

// Building a std::string from a null pointer is undefined, so null gets a text of its own. An
// empty text adds nothing, which is why expected lines can end in one or two spaces.
std::string show(const char* t) {
    return t ? std::string(t) : std::string("(null)");
}
// Serves the numeric arguments. An argument type that std::to_string does not take fails to
// compile instead of being recorded wrongly.
template <typename T>
std::string show(T v) {
    return std::to_string(v);
}

// The fold runs left to right and puts one space before each argument: the name
// onUpdateChannelEvent with 1 and 2 becomes "onUpdateChannelEvent 1 2". Without arguments the line
// is the bare name.
template <typename... Args>
void record(const char* name, Args... args) {
    std::string line = name;
    ((line += ' ', line += show(args)), ...);
    // An event that arrives while no recorder is in use is dropped.
    if (schtest::EventRecorder* r = schtest::currentRecorder()) r->add(line);
}

}  // namespace

// A recording slot named like the table entry.
#define SLOT(table, name) table.name = [](auto... a) { record(#name, a...); }

// Each lambda captures nothing, so it converts to the plain function pointer of its slot and takes
// its parameter types from there. The recorded name is the stringized entry name and cannot differ
// from the slot. Lines starting with "status" or "raw" do not come from these slots.
void addNotificationSlots(schtest::EventRecorder& r) {
    auto& e = r.events1;
    SLOT(e, onClientMoveEvent);
    SLOT(e, onClientMoveSubscriptionEvent);
    SLOT(e, onClientMoveTimeoutEvent);
    SLOT(e, onClientMoveMovedEvent);
    SLOT(e, onClientKickFromChannelEvent);
    SLOT(e, onClientKickFromServerEvent);
    SLOT(e, onServerStopEvent);
    SLOT(e, onUpdateClientEvent);
    SLOT(e, onClientIDsEvent);
    SLOT(e, onClientIDsFinishedEvent);
    SLOT(e, onTextMessageEvent);
    SLOT(e, onTalkStatusChangeEvent);
    SLOT(e, onNewChannelCreatedEvent);
    SLOT(e, onDelChannelEvent);
    SLOT(e, onChannelMoveEvent);
    SLOT(e, onUpdateChannelEvent);
    SLOT(e, onUpdateChannelEditedEvent);
    SLOT(e, onServerEditedEvent);
    SLOT(e, onServerUpdatedEvent);
    SLOT(e, onConnectionInfoEvent);
    SLOT(e, onServerConnectionInfoEvent);
    SLOT(e, onChannelSubscribeEvent);
    SLOT(e, onChannelSubscribeFinishedEvent);
    SLOT(e, onChannelUnsubscribeEvent);
    SLOT(e, onChannelUnsubscribeFinishedEvent);
    SLOT(e, onChannelDescriptionUpdateEvent);
    SLOT(e, onChannelPasswordChangedEvent);
    auto& x = r.events2;
    SLOT(x, onClientBanFromServerEvent);
    SLOT(x, onClientPokeEvent);
    SLOT(x, onFileListEvent);
    SLOT(x, onFileListFinishedEvent);
    SLOT(x, onFileInfoEvent);
    SLOT(x, onServerGroupListEvent);
    SLOT(x, onServerGroupListFinishedEvent);
    SLOT(x, onServerGroupByClientIDEvent);
    SLOT(x, onServerGroupPermListEvent);
    SLOT(x, onServerGroupPermListFinishedEvent);
    SLOT(x, onServerGroupClientListEvent);
    SLOT(x, onChannelGroupListEvent);
    SLOT(x, onChannelGroupListFinishedEvent);
    SLOT(x, onChannelGroupClientListEvent);
    SLOT(x, onChannelGroupClientListFinishedEvent);
    SLOT(x, onChannelGroupPermListEvent);
    SLOT(x, onChannelGroupPermListFinishedEvent);
    SLOT(x, onChannelPermListEvent);
    SLOT(x, onChannelPermListFinishedEvent);
    SLOT(x, onClientPermListEvent);
    SLOT(x, onClientPermListFinishedEvent);
    SLOT(x, onChannelClientPermListEvent);
    SLOT(x, onChannelClientPermListFinishedEvent);
    SLOT(x, onClientChannelGroupChangedEvent);
    SLOT(x, onPermissionListGroupEndIDEvent);
    SLOT(x, onPermissionListEvent);
    SLOT(x, onPermissionListFinishedEvent);
    SLOT(x, onPermissionOverviewEvent);
    SLOT(x, onPermissionOverviewFinishedEvent);
    SLOT(x, onServerGroupClientAddedEvent);
    SLOT(x, onServerGroupClientDeletedEvent);
    SLOT(x, onClientNeededPermissionsEvent);
    SLOT(x, onClientNeededPermissionsFinishedEvent);
    SLOT(x, onFileTransferStatusEvent);
    SLOT(x, onClientChatClosedEvent);
    SLOT(x, onClientChatComposingEvent);
    SLOT(x, onServerLogEvent);
    SLOT(x, onServerLogFinishedEvent);
    SLOT(x, onMessageListEvent);
    SLOT(x, onMessageGetEvent);
    SLOT(x, onClientDBIDfromUIDEvent);
    SLOT(x, onClientNamefromUIDEvent);
    SLOT(x, onClientNamefromDBIDEvent);
    SLOT(x, onClientUIDfromClientIDEvent);
    SLOT(x, onComplainListEvent);
    SLOT(x, onBanListEvent);
    SLOT(x, onClientServerQueryLoginPasswordEvent);
    SLOT(x, onPluginCommandEvent);
    SLOT(x, onPrivilegeKeyAddEvent);
    SLOT(x, onPrivilegeKeyListEvent);
    SLOT(x, onPrivilegeKeyListFinishedEvent);
    SLOT(x, onClientDatabaseListEvent);
    SLOT(x, onClientDatabaseListFinishedEvent);
    SLOT(x, onClientFindDBEvent);
    SLOT(x, onClientFindDBFinishedEvent);
    SLOT(x, onServerTemporaryPasswordListEvent);
    SLOT(r.events3, onPrivateChannelCreatedEvent);
}

#undef SLOT

// The error is printed in decimal: 0x0603 gives "status 1 0 1539", and an end without an error
// gives "status 1 0 0". The 1 is the handler id that SetUp passes.
std::string endedWith(uint32_t error) {
    return "status 1 0 " + std::to_string(error);
}

// The slots go in before the handler gets the recorder, so it never works with half-filled tables.
// A failed ASSERT here makes googletest skip the test body, while TearDown still runs.
void NotifyTest::SetUp() {
    addNotificationSlots(recorder);
    fixture = std::make_unique<schtest::HandlerFixture>(recorder, 1, &forwarded);
    ASSERT_EQ(fixture->createError, 0u);
    fixture->establish();
    ASSERT_NE(model(), nullptr);
    // Drops what establishing the connection recorded.
    recorder.clear();
}

// The handler goes while the recorder and the forwarded set, which it was given by reference and
// by address, still exist.
void NotifyTest::TearDown() {
    fixture.reset();
}

// Returns a snapshot taken as soon as inject returns, without waiting. An event that another
// thread records later is not in it.
Lines NotifyTest::run(const std::string& text) {
    recorder.clear();
    fixture->inject(text);
    return recorder.events();
}

// The nickname goes into the text unescaped, so a space has to be passed as \s. The unique
// identifier follows from the id: client 7 gets "uid7". The id must not be in view yet, since a
// second entry is an error.
void NotifyTest::enter(uint16_t clid, uint64_t cid, const std::string& nickname) {
    fixture->inject("notifycliententerview cfid=0 ctid=" + std::to_string(cid) +
                    " reasonid=0 clid=" + std::to_string(clid) + " client_nickname=" + nickname +
                    " client_unique_identifier=uid" + std::to_string(clid));
    ASSERT_NE(client(clid), nullptr) << "client " << clid << " did not enter";
    recorder.clear();
}

// Starting from -1 makes a call that leaves the status untouched read as not connected.
bool NotifyTest::connected() const {
    int32_t status = -1;
    fixture->handler->getConnectionStatus(status);
    return status == STATUS_CONNECTION_ESTABLISHED;
}

}  // namespace notifytest
