// The bridge's C callbacks called directly: every one of the 93 events, the
// table layout, lookups and their edge cases, and delivery across threads.

#include "bridgetestserver.h"
#include "evtconverter.h"
#include "foundation/uilog.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

using namespace bridgetest;

namespace {

// Calls the bridge's C callbacks as the client library would and checks the Qt signal, log line or
// silence that follows. Each row of kSignals pairs a JumpPad signal with a table slot, and the row
// number also picks the signal in the meta object and the call built by rowCalls. A call reads the
// function at that slot, ArgMaker generates its arguments and notes the values the signal must
// carry, and a QSignalSpy compares. The slots share one connected handler and one set of tables
// from initTestCase, so that must run first. Tests of handler lifetime spawn and destroy handlers
// of their own.
enum class Table { Event, Extra, Private };

// The row's index in kSignals is the signal's position among JumpPad's own methods. The slot
// counts pointer-sized entries from the start of the named table, so the two numbers differ for
// most Extra rows.
struct SignalRow {
    const char* signature;
    Table table;
    int slot;
};

// Every signal in its place, and the table slot whose event produces it.
const SignalRow kSignals[] = {
    {"onConnectStatusChange(int,uint)", Table::Event, 0},
    {"onServerProtocolVersion(int)", Table::Event, 1},
    {"onNewChannel(uint64,uint64,QString)", Table::Event, 2},
    {"onNewChannelCreated(uint64,uint64,anyID,QString,QString,QString)", Table::Event, 3},
    {"onDelChannel(uint64,anyID,QString,QString)", Table::Event, 4},
    {"onChannelMove(uint64,uint64,anyID,QString,QString)", Table::Event, 5},
    {"onUpdateChannel(uint64,QString)", Table::Event, 6},
    {"onUpdateChannelEdited(uint64,anyID,QString,QString,QString)", Table::Event, 7},
    {"onUpdateClient(anyID,anyID,QString,QString)", Table::Event, 8},
    {"onClientMove(anyID,uint64,uint64,int,QString,QString,int,QString,int)", Table::Event, 9},
    {"onClientMoveSubscription(anyID,uint64,uint64,int,QString,int,QString,int)", Table::Event, 10},
    {"onClientMoveTimeout(anyID,uint64,uint64,int,QString,QString,int,QString,int)", Table::Event, 11},
    {"onClientMoveMoved(anyID,uint64,uint64,int,anyID,QString,QString,QString,QString,int,QString,int)", Table::Event, 12},
    {"onClientKickFromChannel(anyID,uint64,uint64,int,anyID,QString,QString,QString,QString,int,QString,int)", Table::Event, 13},
    {"onClientKickFromServer(anyID,uint64,uint64,int,anyID,QString,QString,QString,QString,int,QString,int)", Table::Event, 14},
    {"onClientIDs(QString,anyID,QString)", Table::Event, 15},
    {"onClientIDsFinished()", Table::Event, 16},
    {"onServerEdited(anyID,QString,QString)", Table::Event, 17},
    {"onServerUpdated()", Table::Event, 18},
    {"onServerError(QString,uint,QString,QString)", Table::Event, 19},
    {"onServerStop(QString)", Table::Event, 20},
    {"onTextMessage(anyID,anyID,anyID,QString,QString,QString)", Table::Event, 21},
    {"onTalkStatusChange(int,int,anyID)", Table::Event, 22},
    {"onIgnoredWhisper(anyID)", Table::Event, 23},
    {"onConnectionInfo(anyID)", Table::Event, 24},
    {"onServerConnectionInfo()", Table::Event, 25},
    {"onChannelSubscribe(uint64)", Table::Event, 26},
    {"onChannelSubscribeFinished()", Table::Event, 27},
    {"onChannelUnsubscribe(uint64)", Table::Event, 28},
    {"onChannelUnsubscribeFinished()", Table::Event, 29},
    {"onChannelDescriptionUpdate(uint64)", Table::Event, 30},
    {"onChannelPasswordChanged(uint64)", Table::Event, 31},
    {"onPlaybackShutdownComplete()", Table::Event, 32},
    {"onClientBanFromServer(anyID,uint64,uint64,int,anyID,QString,QString,uint64,QString,QString,int,QString,int)", Table::Extra, 0},
    {"onClientPoke(anyID,QString,QString,QString)", Table::Extra, 1},
    {"onClientSelfVariableUpdate(int,QString,QString)", Table::Extra, 2},
    {"onFileList(uint64,QString,QString,uint64,uint64,int,uint64,QString)", Table::Extra, 3},
    {"onFileListFinished(uint64,QString)", Table::Extra, 4},
    {"onFileInfo(uint64,QString,uint64,uint64)", Table::Extra, 5},
    {"onServerGroupList(uint64,QString,int,int,int,int,int,int,int,int)", Table::Extra, 6},
    {"onServerGroupListFinished()", Table::Extra, 7},
    {"onServerGroupByClientID(QString,uint64,uint64)", Table::Extra, 8},
    {"onServerGroupPermList(uint64,uint,int,int,int)", Table::Extra, 9},
    {"onServerGroupPermListFinished(uint64)", Table::Extra, 10},
    {"onServerGroupClientList(uint64,uint64,QString,QString)", Table::Extra, 11},
    {"onChannelGroupList(uint64,QString,int,int,int,int,int,int,int,int)", Table::Extra, 12},
    {"onChannelGroupListFinished()", Table::Extra, 13},
    {"onChannelGroupClientList(uint64,uint64,uint64)", Table::Extra, 14},
    {"onChannelGroupClientListFinished()", Table::Extra, 15},
    {"onChannelGroupPermList(uint64,uint,int,int,int)", Table::Extra, 16},
    {"onChannelGroupPermListFinished(uint64)", Table::Extra, 17},
    {"onChannelPermList(uint64,uint,int,int,int)", Table::Extra, 18},
    {"onChannelPermListFinished(uint64)", Table::Extra, 19},
    {"onClientPermList(uint64,uint,int,int,int)", Table::Extra, 20},
    {"onClientPermListFinished(uint64)", Table::Extra, 21},
    {"onChannelClientPermList(uint64,uint64,uint,int,int,int)", Table::Extra, 22},
    {"onChannelClientPermListFinished(uint64,uint64)", Table::Extra, 23},
    {"onClientChannelGroupChanged(uint64,uint64,anyID,QString,QString,anyID,QString,QString)", Table::Extra, 24},
    {"onServerPermissionError(QString,uint,QString,uint)", Table::Extra, 25},
    {"onPermissionListGroupEndID(uint)", Table::Extra, 26},
    {"onPermissionList(uint,QString,QString)", Table::Extra, 27},
    {"onPermissionListFinished()", Table::Extra, 28},
    {"onPermissionOverview(uint64,uint64,int,uint64,uint64,uint,int,int,int,QString)", Table::Extra, 29},
    {"onPermissionOverviewFinished()", Table::Extra, 30},
    {"onServerGroupClientAdded(anyID,QString,QString,uint64,anyID,QString,QString)", Table::Extra, 31},
    {"onServerGroupClientDeleted(anyID,QString,QString,uint64,anyID,QString,QString)", Table::Extra, 32},
    {"onClientNeededPermissions(uint,int)", Table::Extra, 33},
    {"onClientNeededPermissionsFinished()", Table::Extra, 34},
    {"onClientChatClosed(anyID,QString)", Table::Extra, 36},
    {"onClientChatComposing(anyID,QString)", Table::Extra, 37},
    {"onServerLog(QString)", Table::Extra, 38},
    {"onServerLogFinished(uint64,uint64)", Table::Extra, 39},
    {"onMessageList(uint64,QString,QString,uint64,int)", Table::Extra, 40},
    {"onMessageGet(uint64,QString,QString,QString,uint64)", Table::Extra, 41},
    {"onClientDBIDfromUID(QString,uint64)", Table::Extra, 42},
    {"onClientNamefromUID(QString,uint64,QString)", Table::Extra, 43},
    {"onClientNamefromDBID(QString,uint64,QString)", Table::Extra, 44},
    {"onClientUIDfromClientID(anyID,QString,QString)", Table::Extra, 45},
    {"onComplainList(uint64,QString,uint64,QString,QString,uint64)", Table::Extra, 46},
    {"onBanList(uint64,QString,QString,QString,uint64,uint64,QString,uint64,QString,QString,int,QString)", Table::Extra, 47},
    {"onClientServerQueryLoginPassword(QString)", Table::Extra, 48},
    {"onPluginCommand(QString,QString)", Table::Extra, 49},
    {"onPrivilegeKeyAdd(QString)", Table::Extra, 50},
    {"onPrivilegeKeyList(QString,int,uint64,uint64,uint64,QString)", Table::Extra, 51},
    {"onPrivilegeKeyListFinished()", Table::Extra, 52},
    {"onClientDatabaseList(uint64,QString,QString,uint64,uint64,uint64,QString,QString)", Table::Extra, 53},
    {"onClientDatabaseListFinished()", Table::Extra, 54},
    {"onClientFindDB(uint64,QString,QString,uint64,uint64,QString)", Table::Extra, 55},
    {"onClientFindDBFinished()", Table::Extra, 56},
    {"onIncomingClientQuery(QString)", Table::Extra, 57},
    {"onClientDebugPacket(int,QString)", Table::Extra, 58},
    {"onServerTemporaryPasswordList(QString,QString,QString,QString,uint64,uint64,uint64,QString)", Table::Extra, 59},
    {"onPrivateChannelCreated(uint64,QString,anyID,QString,QString)", Table::Private, 0},
};
// 33 Event rows, 59 Extra rows and 1 Private row make 93. Extra slot 35 has no row because it
// holds a main-window callback. Extra rows therefore sit at 33 + slot up to slot 34 (row 67) and
// at 32 + slot from slot 36 (row 68) on.
static_assert(std::size(kSignals) == 93);

// Rows whose signal is completed from the library.
enum class Query { None, ChannelName, ClientFlags, ClientNames };
// The cases are indices into kSignals, so a row inserted or moved there shifts them. Row 33 is
// onClientBanFromServer (Extra slot 0) and row 57 is onClientChannelGroupChanged (Extra slot 24).
Query queryOf(int row)
{
    switch (row) {
    case 2: case 3: case 6: case 7: return Query::ChannelName;
    case 9: case 10: case 11: case 12: case 13: case 14: case 33: return Query::ClientFlags;
    case 57: return Query::ClientNames;
    default: return Query::None;
    }
}

// Arguments for one callback, each distinct, every text with characters
// outside ASCII; the signal values they must come out as.
struct ArgMaker {
    // Decides whether the first client or channel id is one the test server knows. Left at None,
    // no id is replaced, which failedQueryEmitsNothing uses to make the lookup fail.
    Query query = Query::None;
    bool clientUsed = false;
    bool channelUsed = false;
    int n = 0;
    // Owns the UTF-8 bytes behind the pointers handed to the callback, so the maker must outlive
    // the call. Growing the vector moves the QByteArray objects but not their heap data, so
    // pointers returned earlier stay valid.
    std::vector<QByteArray> texts;
    QVariantList expected;

    // Returns the next argument of type T and appends the matching signal value to expected. For
    // row 9 the five calls give kQueryClient, 0x300000002, 0x300000003, -1004 and the text
    // numbered 5.
    template <typename T>
    T make()
    {
        // Counted for every argument whatever its type, so two arguments of the same type never
        // share a value and a swapped pair shows up in the comparison.
        ++n;
        if constexpr (std::is_same_v<T, const char*>) {
            const QString s = QStringLiteral("Gr\u00fc\u00dfe %1 \u96ea \U0001F600").arg(n);
            texts.push_back(s.toUtf8());
            expected.append(s);
            return texts.back().constData();
        } else {
            T v{};
            if constexpr (std::is_same_v<T, anyID>) {
                v = anyID(200 + n);
                if (query == Query::ClientFlags || query == Query::ClientNames) {
                    // Only the first client id is the known one. Later ones, such as the invoker
                    // of a kick, keep 200 + n, so a lookup made with the wrong id does not find
                    // the query client.
                    if (!clientUsed) v = kQueryClient;
                    clientUsed = true;
                }
            } else if constexpr (std::is_same_v<T, uint64>) {
                // Above 32 bits, so a channel or database id cut to 32 bits on the way would lose
                // the 3 in its upper half and no longer match.
                v = 0x100000000ull * 3 + uint64(n);
                if (query == Query::ChannelName) {
                    // The first 64-bit argument is the channel being looked up. In onNewChannel
                    // the second one is n = 2 and stays 0x300000002.
                    if (!channelUsed) v = kNamedChannel;
                    channelUsed = true;
                }
            } else if constexpr (std::is_same_v<T, int>) {
                v = -1000 - n;
            } else {
                // A callback parameter of any other type stops the build here until a branch is
                // added for it.
                static_assert(std::is_same_v<T, unsigned int>);
                // Larger than the biggest signed 32-bit value, 2147483647, so a detour through a
                // signed type shows as a changed value.
                v = 4000000000u + unsigned(n);
            }
            expected.append(QVariant::fromValue(v));
            return v;
        }
    }
};

// Deduces the parameter types from the function pointer and makes one value for each. The handler
// id is passed separately and never enters maker.expected, since the signals do not carry it.
template <typename... A>
void callGenerated(void (*callback)(uint64, A...), uint64 handler, ArgMaker& maker)
{
    // A braced list is evaluated in order, so the values follow the
    // parameters left to right.
    std::tuple<A...> args{maker.template make<A>()...};
    // The tuple holds only the char pointers. Their bytes live in maker.texts, which the caller
    // keeps until after the call.
    std::apply([&](A... a) { callback(handler, a...); }, args);
}

// The entry at a table slot, as the function type of the given field.
template <typename Field>
Field slotEntry(const EvtConverter::CallbackTables& t, Table table, int slot)
{
    // Addresses the table by position and not by member name, so an entry that has moved within
    // its struct is noticed. This relies on every entry being one pointer wide, and the slot is
    // not range checked.
    const void* base = table == Table::Event   ? static_cast<const void*>(&t.events)
                       : table == Table::Extra ? static_cast<const void*>(&t.extra)
                                               : static_cast<const void*>(&t.privateChannel);
    Field f = nullptr;
    // Copying the bytes reads the entry as whatever pointer type Field names without accessing the
    // struct through a foreign type. An unset slot comes back as null.
    std::memcpy(&f, static_cast<const char*>(base) + slot * sizeof(void*), sizeof f);
    return f;
}

// For each row: call the entry at the row's slot with generated values.
using RowCall = std::function<bool(const EvtConverter::CallbackTables&, uint64, ArgMaker&)>;
// Builds one call per signal from the VMX_JUMPPAD_SIGNALS list. A call returns false if the slot
// is null, and otherwise true once the callback has returned.
std::array<RowCall, 93> rowCalls()
{
    std::array<RowCall, 93> calls;
// These map the table names used in the signal list to members of CallbackTables, so that token
// pasting in the row macro can reach the field.
#define VMX_TEST_TABLE_Event events
#define VMX_TEST_TABLE_Extra extra
#define VMX_TEST_TABLE_Private privateChannel
// The field's name supplies only the function type, while the address comes from the table and
// slot in kSignals. The list's own slot number, work and params are ignored here, which keeps
// kSignals an independent check on the list.
#define VMX_TEST_ROW(index, Name, tableName, slotNumber, work, params)                                                 \
    calls[index] = [](const EvtConverter::CallbackTables& t, uint64 h, ArgMaker& m) {                        \
        using Field = decltype(t.VMX_TEST_TABLE_##tableName.on##Name##Event);                                    \
        const SignalRow& row = kSignals[index];                                                              \
        Field f = slotEntry<Field>(t, row.table, row.slot);                                                  \
        if (f == nullptr) return false;                                                                      \
        callGenerated(f, h, m);                                                                              \
        return true;                                                                                         \
    };
    // Expands the row macro once per listed signal. An index the list did not set would leave an
    // empty std::function, which throws when called.
    VMX_JUMPPAD_SIGNALS(VMX_TEST_ROW)
#undef VMX_TEST_ROW
    return calls;
}

struct LogLine {
    int level;
    QString text;
    QString channel;
};

// Collects log lines for as long as it lives. The observer holds a pointer to this object, and the
// mutex member keeps it from being copied or moved away from that address.
class LogCapture {
public:
    LogCapture()
    {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString& channel) {
            std::lock_guard<std::mutex> g(m_lock);
            m_lines.push_back({level, text, channel});
        });
    }
    // Runs before the members are destroyed, so the observer is taken out while the mutex and the
    // vector still exist.
    ~LogCapture() { uilog::setObserverForTesting({}); }
    // Returns a copy made under the lock, so a caller can go through it while further lines
    // arrive.
    std::vector<LogLine> lines()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<LogLine> m_lines;
};

// The dummies serve only as nine distinct addresses to look for in the tables. Nothing in this
// file calls them.
void dummyLogging(const char*, int, const char*, uint64, const char*, const char*) {}
void dummyTransfer(anyID, unsigned int, const char*, uint64, uint64) {}
void dummyDevices(const char*, int) {}
void dummyPlayback(uint64, anyID, short*, int, int) {}
void dummyPostProcess(uint64, anyID, short*, int, int, const unsigned int*, unsigned int*) {}
void dummyMixed(uint64, short*, int, int, const unsigned int*, unsigned int*) {}
void dummyRolloffClient(uint64, anyID, float, float*) {}
void dummyRolloffWave(uint64, uint64, float, float*) {}
void dummyCaptured(uint64, short*, int, int, int*) {}

// Sets all nine callbacks. tableCounts relies on none being null, because otherwise an empty slot
// would count as a main-window entry.
EvtConverter::MainWindowCallbacks allMainWindowCallbacks()
{
    EvtConverter::MainWindowCallbacks m;
    m.onUserLoggingMessageEvent = dummyLogging;
    m.onFileTransferStatusEvent = dummyTransfer;
    m.onSoundDeviceListChangedEvent = dummyDevices;
    m.onEditPlaybackVoiceDataEvent = dummyPlayback;
    m.onEditPostProcessVoiceDataEvent = dummyPostProcess;
    m.onEditMixedPlaybackVoiceDataEvent = dummyMixed;
    m.onCustom3dRolloffCalculationClientEvent = dummyRolloffClient;
    m.onCustom3dRolloffCalculationWaveEvent = dummyRolloffWave;
    m.onEditCapturedVoiceDataEvent = dummyCaptured;
    return m;
}

// Reads the table as a run of plain pointers and counts those the predicate accepts. The caller
// must pass the true number of entries, as nothing here stops at the table's end.
int countEntries(const void* table, int entries, const std::function<bool(const void*)>& pred)
{
    int n = 0;
    for (int i = 0; i < entries; ++i) {
        const void* p = nullptr;
        std::memcpy(&p, static_cast<const char*>(table) + i * sizeof(void*), sizeof p);
        if (pred(p)) ++n;
    }
    return n;
}

}  // namespace

class TestBridgeCallbacks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signalsInTableOrder_data();
    void signalsInTableOrder();
    void tableCounts();
    void mainWindowCallbacksInTheirSlots();
    void logTypesFollowTheLoggingCallback();

    void everyEventReachesItsSignal_data();
    void everyEventReachesItsSignal();
    void failedQueryEmitsNothing_data();
    void failedQueryEmitsNothing();

    void spawnedHandlerHasItsJumpPad();
    void destroyedHandlerDropsLateEventsSilently();
    void destroyingUnknownHandlerIsLogged();
    void twoHandlersStayApart();
    void deliveredOnUiThreadAfterCallbackReturned();

private:
    // Receives the library's log files and is declared first, so it is the last of these members
    // to be destroyed and the folder outlasts the handler.
    QTemporaryDir m_logs;
    std::unique_ptr<ConnectedHandler> m_handler;
    // Built without main-window callbacks, so every non-null entry belongs to the bridge. The
    // tests call through these entries directly.
    EvtConverter::CallbackTables m_tables;
};

void TestBridgeCallbacks::initTestCase()
{
    QVERIFY(m_logs.isValid());
    // The bridge must exist before a handler can be started, and it takes the log folder that
    // logTypesFollowTheLoggingCallback looks into later.
    createBridge(m_logs.path());
    m_tables = EvtConverter::buildCallbackTables({});
    m_handler = std::make_unique<ConnectedHandler>();
    QVERIFY(m_handler->start());
    // Adds the client whose nickname, unique id and talk power the ClientFlags and ClientNames
    // rows expect to get back.
    QVERIFY(m_handler->addQueryClient());
}

void TestBridgeCallbacks::cleanupTestCase()
{
    // The handler goes before the converter. Left to the destructor of the test object, it would
    // be torn down after EvtConverter::destroy().
    m_handler.reset();
    EvtConverter::destroy();
    // Deferred deletes are normally handled by a running event loop. Sending them explicitly frees
    // objects that are still waiting for deletion before the application object goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestBridgeCallbacks::signalsInTableOrder_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < 93; ++i) QTest::newRow(kSignals[i].signature) << i;
}

void TestBridgeCallbacks::signalsInTableOrder()
{
    QFETCH(int, row);
    const QMetaObject& mo = JumpPad::staticMetaObject;
    // methodOffset() skips what JumpPad inherits from QObject. The exact count means that JumpPad
    // can declare no further signal, slot or invokable method without this failing, which keeps
    // offset + row valid for the other tests.
    QCOMPARE(mo.methodCount() - mo.methodOffset(), 93);
    const QMetaMethod m = mo.method(mo.methodOffset() + row);
    QCOMPARE(m.methodType(), QMetaMethod::Signal);
    QCOMPARE(m.methodSignature(), QByteArray(kSignals[row].signature));
}

void TestBridgeCallbacks::tableCounts()
{
    const EvtConverter::MainWindowCallbacks main = allMainWindowCallbacks();
    const EvtConverter::CallbackTables t = EvtConverter::buildCallbackTables(main);
    const std::vector<const void*> mainPointers = {
        reinterpret_cast<const void*>(main.onUserLoggingMessageEvent),
        reinterpret_cast<const void*>(main.onFileTransferStatusEvent),
        reinterpret_cast<const void*>(main.onSoundDeviceListChangedEvent),
        reinterpret_cast<const void*>(main.onEditPlaybackVoiceDataEvent),
        reinterpret_cast<const void*>(main.onEditPostProcessVoiceDataEvent),
        reinterpret_cast<const void*>(main.onEditMixedPlaybackVoiceDataEvent),
        reinterpret_cast<const void*>(main.onCustom3dRolloffCalculationClientEvent),
        reinterpret_cast<const void*>(main.onCustom3dRolloffCalculationWaveEvent),
        reinterpret_cast<const void*>(main.onEditCapturedVoiceDataEvent)};
    const auto isMain = [&](const void* p) {
        return std::find(mainPointers.begin(), mainPointers.end(), p) != mainPointers.end();
    };
    // Anything neither null nor from the main window counts as the bridge's, so for each table the
    // three kinds add up to its size.
    const auto isBridge = [&](const void* p) { return p != nullptr && !isMain(p); };
    const auto isNull = [](const void* p) { return p == nullptr; };
    // 33 bridge entries (slots 0 to 32), 8 from the main window (33 to 40) and 4 nulls (41 to 44)
    // make the 45 slots.
    QCOMPARE(countEntries(&t.events, 45, isBridge), 33);
    QCOMPARE(countEntries(&t.events, 45, isMain), 8);
    QCOMPARE(countEntries(&t.events, 45, isNull), 4);
    for (int slot = 41; slot <= 44; ++slot)
        QVERIFY(slotEntry<void (*)()>(t, Table::Event, slot) == nullptr);
    QCOMPARE(countEntries(&t.extra, 60, isBridge), 59);
    // The ninth main-window callback, the file transfer status, sits in this table at slot 35, so
    // 59 + 1 gives 60.
    QCOMPARE(countEntries(&t.extra, 60, isMain), 1);
    QCOMPARE(countEntries(&t.privateChannel, 1, isBridge), 1);

    // Without main-window callbacks their slots stay null.
    const EvtConverter::CallbackTables bare = EvtConverter::buildCallbackTables({});
    // The 4 slots that are always null plus the 8 left empty by the main window.
    QCOMPARE(countEntries(&bare.events, 45, isNull), 12);
    QCOMPARE(countEntries(&bare.extra, 60, isNull), 1);
    QVERIFY(bare.extra.onFileTransferStatusEvent == nullptr);
}

void TestBridgeCallbacks::mainWindowCallbacksInTheirSlots()
{
    const EvtConverter::CallbackTables t = EvtConverter::buildCallbackTables(allMainWindowCallbacks());
    // Reads each slot as a plain address, so callbacks of different function types can be compared
    // in the same way.
    const auto at = [&](Table table, int slot) { return slotEntry<const void*>(t, table, slot); };
    QCOMPARE(at(Table::Event, 33), reinterpret_cast<const void*>(&dummyDevices));
    QCOMPARE(at(Table::Event, 34), reinterpret_cast<const void*>(&dummyPlayback));
    QCOMPARE(at(Table::Event, 35), reinterpret_cast<const void*>(&dummyPostProcess));
    QCOMPARE(at(Table::Event, 36), reinterpret_cast<const void*>(&dummyMixed));
    // The last of the nine goes to slot 37.
    QCOMPARE(at(Table::Event, 37), reinterpret_cast<const void*>(&dummyCaptured));
    QCOMPARE(at(Table::Event, 38), reinterpret_cast<const void*>(&dummyRolloffClient));
    QCOMPARE(at(Table::Event, 39), reinterpret_cast<const void*>(&dummyRolloffWave));
    QCOMPARE(at(Table::Event, 40), reinterpret_cast<const void*>(&dummyLogging));
    QCOMPARE(at(Table::Extra, 35), reinterpret_cast<const void*>(&dummyTransfer));
}

void TestBridgeCallbacks::logTypesFollowTheLoggingCallback()
{
    QCOMPARE(EvtConverter::logTypes({}), 1u);
    EvtConverter::MainWindowCallbacks m;
    m.onUserLoggingMessageEvent = dummyLogging;
    // The logging callback adds 4 to the basic 1.
    QCOMPARE(EvtConverter::logTypes(m), 5u);
    // The library was given type 1: its log file is in the folder handed over.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(m_logs.path()).entryList(QDir::Files).isEmpty(), 20000);
}

void TestBridgeCallbacks::everyEventReachesItsSignal_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < 93; ++i) QTest::newRow(kSignals[i].signature) << i;
}

void TestBridgeCallbacks::everyEventReachesItsSignal()
{
    QFETCH(int, row);
    // Built on the first data row and kept for the others, since the calls hold no state of their
    // own.
    static const std::array<RowCall, 93> calls = rowCalls();
    JumpPad* pad = m_handler->pad();
    QVERIFY(pad);
    const QMetaObject& mo = JumpPad::staticMetaObject;
    // The signal is found by position alone, which is correct only while signalsInTableOrder
    // passes.
    QSignalSpy spy(pad, mo.method(mo.methodOffset() + row));
    QVERIFY(spy.isValid());
    LogCapture log;

    ArgMaker maker;
    maker.query = queryOf(row);
    QVERIFY(calls[row](m_tables, m_handler->id(), maker));

    QVariantList expected = maker.expected;
    // Adds the values the bridge looks up itself. They are not arguments of the callback, so
    // ArgMaker cannot have recorded them.
    switch (maker.query) {
    case Query::ChannelName: expected.append(kChannelName); break;
    case Query::ClientFlags:
        expected << kQueryNickname << 1 << kQueryUid << kQueryTalkPower;
        break;
    case Query::ClientNames:
        // The names belong right after the client id, at positions 3 and 4. Inserting the nickname
        // second at the same index pushes the unique id from 3 to 4.
        expected.insert(3, kQueryUid);
        expected.insert(3, kQueryNickname);
        break;
    case Query::None: break;
    }
    // No event loop runs between the call and this check, so the signal must have been emitted
    // before the callback returned.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), expected);
    QVERIFY(log.lines().empty());
}

void TestBridgeCallbacks::failedQueryEmitsNothing_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("channel");
    const QString flags = QStringLiteral("Error while querying client flags, this should never happen...");
    // The assertion line names the expression and the jump pad's source.
    const QString assertion = QStringLiteral("assertion:false");
    // The number is the kSignals row. The last column is the log channel, which is empty for the
    // assertion lines.
    QTest::newRow("onClientMove") << 9 << flags << "EvtConverter";
    QTest::newRow("onClientMoveSubscription") << 10 << flags << "EvtConverter";
    QTest::newRow("onClientBanFromServer") << 33 << flags << "EvtConverter";
    QTest::newRow("onNewChannel") << 2 << assertion << "";
    QTest::newRow("onUpdateChannelEdited") << 7 << assertion << "";
    QTest::newRow("onClientChannelGroupChanged") << 57 << assertion << "";
}

void TestBridgeCallbacks::failedQueryEmitsNothing()
{
    QFETCH(int, row);
    QFETCH(QString, line);
    QFETCH(QString, channel);
    static const std::array<RowCall, 93> calls = rowCalls();
    const QMetaObject& mo = JumpPad::staticMetaObject;
    QSignalSpy spy(m_handler->pad(), mo.method(mo.methodOffset() + row));
    LogCapture log;
    // Row 9 then asks for client 201 and row 2 for channel 0x300000001, in place of the ids
    // prepared on the server.
    ArgMaker maker;  // no query: ids the library does not know
    QVERIFY(calls[row](m_tables, m_handler->id(), maker));
    QCOMPARE(spy.count(), 0);
    const std::vector<LogLine> lines = log.lines();
    QCOMPARE(int(lines.size()), 1);
    // mid(10) drops the prefix "assertion:", leaving the expression "false". These lines also name
    // a source file, so they are matched by a helper and not compared as whole text.
    if (line.startsWith(QLatin1String("assertion:")))
        QVERIFY2(uilog::isAssertionLineOf(lines[0].text, line.mid(10), QStringLiteral("client/clientui/UI_qt/bridge/jumppad")),
                 qPrintable(lines[0].text));
    else
        QCOMPARE(lines[0].text, line);
    QCOMPARE(lines[0].channel, channel);
    QCOMPARE(lines[0].level, int(LogLevel_ERROR));
}

void TestBridgeCallbacks::spawnedHandlerHasItsJumpPad()
{
    const uint64 id = EvtConverter::spawnServerConnectionHandler();
    QVERIFY(id != 0);
    JumpPad* pad = EvtConverter::getJumpPad(id);
    QVERIFY(pad);
    QCOMPARE(pad->scHandlerID(), id);
    // The jump pad lives on the thread that spawned the handler, here the UI thread.
    QCOMPARE(pad->thread(), QThread::currentThread());
    EvtConverter::destroyServerConnectionHandler(id);
}

void TestBridgeCallbacks::destroyedHandlerDropsLateEventsSilently()
{
    const uint64 id = EvtConverter::spawnServerConnectionHandler();
    // A QPointer turns null when its object is deleted, so it can tell afterwards whether the jump
    // pad is gone. A raw pointer could not.
    QPointer<JumpPad> pad = EvtConverter::getJumpPad(id);
    QVERIFY(pad);
    EvtConverter::destroyServerConnectionHandler(id);
    QVERIFY(pad.isNull());  // deleted at once on the UI thread
    QVERIFY(EvtConverter::getJumpPad(id) == nullptr);
    // Installed only after the destruction, so just the lines caused by the late events count.
    LogCapture log;
    m_tables.events.onTalkStatusChangeEvent(id, 1, 0, 5);
    m_tables.events.onClientMoveEvent(id, 5, 1, 2, 0, "late");
    m_tables.extra.onClientPokeEvent(id, 5, "a", "b", "c");
    QVERIFY(log.lines().empty());
}

void TestBridgeCallbacks::destroyingUnknownHandlerIsLogged()
{
    LogCapture log;
    // Unlike a late event, which is dropped without a word, destroying an id that has no handler
    // must leave exactly one error line.
    EvtConverter::destroyServerConnectionHandler(987654);
    const std::vector<LogLine> lines = log.lines();
    QCOMPARE(int(lines.size()), 1);
    QCOMPARE(lines[0].text, QStringLiteral("Failed to find schandlerID in terminate"));
    QCOMPARE(lines[0].channel, QStringLiteral("EvtConverter"));
    QCOMPARE(lines[0].level, int(LogLevel_ERROR));
}

void TestBridgeCallbacks::twoHandlersStayApart()
{
    const uint64 a = EvtConverter::spawnServerConnectionHandler();
    const uint64 b = EvtConverter::spawnServerConnectionHandler();
    QVERIFY(a != 0 && b != 0 && a != b);
    QVERIFY(EvtConverter::getJumpPad(a) != EvtConverter::getJumpPad(b));
    QSignalSpy spyA(EvtConverter::getJumpPad(a), &JumpPad::onServerStop);
    QSignalSpy spyB(EvtConverter::getJumpPad(b), &JumpPad::onServerStop);
    // The id passed as first argument alone selects the jump pad. Both handlers are alive here, so
    // a mix-up would show in spyB.
    m_tables.events.onServerStopEvent(a, "for a");
    QCOMPARE(spyA.count(), 1);
    QCOMPARE(spyB.count(), 0);
    EvtConverter::destroyServerConnectionHandler(a);
    EvtConverter::destroyServerConnectionHandler(b);
}

void TestBridgeCallbacks::deliveredOnUiThreadAfterCallbackReturned()
{
    const uint64 id = EvtConverter::spawnServerConnectionHandler();
    QObject receiver;
    QList<QThread*> threads;
    // With a queued connection the arguments are copied into an event for the receiver's thread.
    // The lambda therefore runs on the test's thread, and threads is never touched by the library
    // thread.
    connect(EvtConverter::getJumpPad(id), &JumpPad::onClientPoke, &receiver,
            [&](anyID, const QString&, const QString&, const QString&) { threads.append(QThread::currentThread()); },
            Qt::QueuedConnection);
    std::thread library([&] { m_tables.extra.onClientPokeEvent(id, 3, "p", "u", "m"); });
    // Joining proves that the callback returned without waiting for the slot, which cannot run
    // while this thread is blocked here.
    library.join();
    // The callback has returned; the slot has not run yet.
    QCOMPARE(threads.size(), 0);
    // Spins the event loop until the queued call arrives, for at most 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(threads.size(), 1, 20000);
    QCOMPARE(threads.first(), QThread::currentThread());
    EvtConverter::destroyServerConnectionHandler(id);
}

// Creates the application object that queued delivery needs, then runs the private slots in their
// declared order between initTestCase and cleanupTestCase.
QTEST_MAIN(TestBridgeCallbacks)
#include "tst_bridgecallbacks.moc"
