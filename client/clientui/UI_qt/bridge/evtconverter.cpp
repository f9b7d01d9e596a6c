#include "evtconverter.h"

#include "foundation/configlocation.h"
#include "foundation/uilog.h"

#include <QCoreApplication>
#include <QStringList>
#include "tsanannotations.h"
#include <QThread>

#include <cstddef>

namespace {

const QString kChannel = QStringLiteral("EvtConverter");

void logAssertion(const char* expression, const std::source_location& where = std::source_location::current())
{
    uilog::assertion(QLatin1String(expression), where);
}

// ---- the tables' layout, checked against the library's header ----

static_assert(sizeof(EventCallbackTable) == 45 * sizeof(void*), "the first table has 45 entries");
static_assert(sizeof(ExtraEventCallbackTable) == 60 * sizeof(void*), "the second table has 60 entries");
static_assert(sizeof(PrivateChannelCallbackTable) == 1 * sizeof(void*), "the third table has one entry");

using TableOfEvent = EventCallbackTable;
using TableOfExtra = ExtraEventCallbackTable;
using TableOfPrivate = PrivateChannelCallbackTable;

constexpr int kTableEvent = 0;
constexpr int kTableExtra = 1;
constexpr int kTablePrivate = 2;
#define VMX_TABLE_ID_Event kTableEvent
#define VMX_TABLE_ID_Extra kTableExtra
#define VMX_TABLE_ID_Private kTablePrivate

// Where a signal's event sits: signals 0-32 in the first table's slots 0-32,
// 33-67 in the second's 0-34, 68-91 in the second's 36-59 (35 is the file
// transfer status, which has no signal), 92 in the third.
constexpr bool slotOfSignal(int index, int table, int slot)
{
    if (index <= 32) return table == kTableEvent && slot == index;
    if (index <= 67) return table == kTableExtra && slot == index - 33;
    if (index <= 91) return table == kTableExtra && slot == index - 32;
    return index == 92 && table == kTablePrivate && slot == 0;
}

#define VMX_CHECK_ROW(index, Name, table, slot, work, params)                                                  \
    static_assert(offsetof(TableOfEvent, onConnectStatusChangeEvent) == 0 &&                                    \
                      offsetof(TableOf##table, on##Name##Event) == (slot) * sizeof(void*),                      \
                  "on" #Name "Event sits in its slot");                                                         \
    static_assert(slotOfSignal(index, VMX_TABLE_ID_##table, slot), "signal " #index " comes from its slot");
VMX_JUMPPAD_SIGNALS(VMX_CHECK_ROW)
#undef VMX_CHECK_ROW

// Rows are numbered without gaps, in order.
#define VMX_ROW_INDEX(index, Name, table, slot, work, params) index,
constexpr int kRowIndexes[] = {VMX_JUMPPAD_SIGNALS(VMX_ROW_INDEX)};
#undef VMX_ROW_INDEX
constexpr bool rowsNumberedInOrder()
{
    for (int i = 0; i < int(std::size(kRowIndexes)); ++i)
        if (kRowIndexes[i] != i) return false;
    return true;
}
static_assert(std::size(kRowIndexes) == VMX_JUMPPAD_SIGNAL_COUNT, "93 signals");
static_assert(rowsNumberedInOrder(), "rows are numbered 0.. in order");

// The main window's slots.
static_assert(offsetof(EventCallbackTable, onSoundDeviceListChangedEvent) == 33 * sizeof(void*));
static_assert(offsetof(EventCallbackTable, onEditPlaybackVoiceDataEvent) == 34 * sizeof(void*));
static_assert(offsetof(EventCallbackTable, onEditPostProcessVoiceDataEvent) == 35 * sizeof(void*));
static_assert(offsetof(EventCallbackTable, onEditMixedPlaybackVoiceDataEvent) == 36 * sizeof(void*));
static_assert(offsetof(EventCallbackTable, onEditCapturedVoiceDataEvent) == 37 * sizeof(void*));
static_assert(offsetof(EventCallbackTable, onCustom3dRolloffCalculationClientEvent) == 38 * sizeof(void*));
static_assert(offsetof(EventCallbackTable, onCustom3dRolloffCalculationWaveEvent) == 39 * sizeof(void*));
static_assert(offsetof(EventCallbackTable, onUserLoggingMessageEvent) == 40 * sizeof(void*));
static_assert(offsetof(ExtraEventCallbackTable, onFileTransferStatusEvent) == 35 * sizeof(void*));

// ---- the bridge's callbacks ----

// One callback per table field: find the handler's JumpPad (dropping the
// event silently when there is none) and hand it the arguments.
template <typename Field, typename Dispatch>
struct BridgeCallback;

template <typename... A, typename Dispatch>
struct BridgeCallback<void (*)(uint64, A...), Dispatch> {
    static void call(uint64 scHandlerID, A... a)
    {
        const std::shared_ptr<JumpPad> pad = EvtConverter::lockJumpPad(scHandlerID);
        if (!pad) return;
        Dispatch::run(*pad, a...);
    }
};

#define VMX_DISPATCH_VALUES(Name)                     \
    struct Dispatch##Name {                           \
        template <typename... A>                      \
        static void run(JumpPad& pad, A... a)         \
        {                                             \
            [[maybe_unused]] const PostingOrder order; \
            Q_EMIT pad.on##Name(a...);                \
        }                                             \
    };
#define VMX_DISPATCH_TEXTS(Name)                      \
    struct Dispatch##Name {                           \
        template <typename... A>                      \
        static void run(JumpPad& pad, A... a)         \
        {                                             \
            pad.emit##Name(a...);                     \
        }                                             \
    };
#define VMX_DISPATCH_QUERIED(Name) VMX_DISPATCH_TEXTS(Name)
#define VMX_DISPATCH_ROW(index, Name, table, slot, work, params) VMX_DISPATCH_##work(Name)
VMX_JUMPPAD_SIGNALS(VMX_DISPATCH_ROW)
#undef VMX_DISPATCH_ROW

#define VMX_TABLE_FIELD_Event events
#define VMX_TABLE_FIELD_Extra extra
#define VMX_TABLE_FIELD_Private privateChannel

}  // namespace

std::atomic<EvtConverter*> EvtConverter::m_pEvtConverter{nullptr};

EvtConverter* getEvtConverter()
{
    EvtConverter* c = EvtConverter::m_pEvtConverter.load(std::memory_order_acquire);
    if (c == nullptr) logAssertion("m_pEvtConverter != 0");
    return c;
}

EvtConverter::CallbackTables EvtConverter::buildCallbackTables(const MainWindowCallbacks& m)
{
    CallbackTables t;  // every entry null
#define VMX_FILL_ROW(index, Name, table, slot, work, params)                                                  \
    t.VMX_TABLE_FIELD_##table.on##Name##Event =                                                               \
        &BridgeCallback<decltype(t.VMX_TABLE_FIELD_##table.on##Name##Event), Dispatch##Name>::call;
    VMX_JUMPPAD_SIGNALS(VMX_FILL_ROW)
#undef VMX_FILL_ROW
    t.events.onSoundDeviceListChangedEvent = m.onSoundDeviceListChangedEvent;
    t.events.onEditPlaybackVoiceDataEvent = m.onEditPlaybackVoiceDataEvent;
    t.events.onEditPostProcessVoiceDataEvent = m.onEditPostProcessVoiceDataEvent;
    t.events.onEditMixedPlaybackVoiceDataEvent = m.onEditMixedPlaybackVoiceDataEvent;
    t.events.onEditCapturedVoiceDataEvent = m.onEditCapturedVoiceDataEvent;
    t.events.onCustom3dRolloffCalculationClientEvent = m.onCustom3dRolloffCalculationClientEvent;
    t.events.onCustom3dRolloffCalculationWaveEvent = m.onCustom3dRolloffCalculationWaveEvent;
    t.events.onUserLoggingMessageEvent = m.onUserLoggingMessageEvent;
    t.extra.onFileTransferStatusEvent = m.onFileTransferStatusEvent;
    // Slots 41 to 44 (packet and password transforms) stay null.
    return t;
}

unsigned int EvtConverter::logTypes(const MainWindowCallbacks& m)
{
    return m.onUserLoggingMessageEvent ? (LogType_FILE | LogType_USERLOGGING) : LogType_FILE;
}

EvtConverter::EvtConverter(const MainWindowCallbacks& mainWindow, const QString& logFolder)
{
    // The library copies the tables; nothing of them is kept here.
    const CallbackTables tables = buildCallbackTables(mainWindow);
    const QByteArray folder = logFolder.toUtf8();
    // The library loads its sound backends from "soundbackends/" in there.
    // In an installed layout that is the library-files folder, not the data
    // folder of applicationPath: handed that one, the library found no sound
    // backend and the program had no sound at all.
    const QByteArray program = ConfigLocation::programFilesPath(ConfigLocation::ProgramFiles::Library).toUtf8();
    const unsigned int started = vmxclient_initClientLib(&tables.events, &tables.extra, logTypes(mainWindow),
                                                         folder.constData(), program.constData());
    vmxclient_setExtraCallbacks(&tables.privateChannel);
    if (started == ERROR_ok) logSoundModes(program);
}

void EvtConverter::logSoundModes(const QByteArray& folder)
{
    // Which backends the library could start: a copy that misses its
    // "soundbackends" folder, or a machine without a sound server, shows here
    // first.
    QStringList names;
    char** modes = nullptr;
    if (vmxclient_getPlaybackModeList(&modes) == ERROR_ok && modes != nullptr) {
        for (char** mode = modes; *mode != nullptr; ++mode) {
            names << QString::fromUtf8(*mode);
            vmxclient_freeMemory(*mode);
        }
        vmxclient_freeMemory(modes);
    }
    names.sort();
    uilog::info(QStringLiteral("Sound backends from ") + QString::fromUtf8(folder) + QStringLiteral("soundbackends: ") +
                (names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
}

void EvtConverter::create(UserLoggingMessageCallback onUserLoggingMessageEvent,
                          FileTransferStatusCallback onFileTransferStatusEvent,
                          SoundDeviceListChangedCallback onSoundDeviceListChangedEvent,
                          EditPlaybackVoiceDataCallback onEditPlaybackVoiceDataEvent,
                          EditPostProcessVoiceDataCallback onEditPostProcessVoiceDataEvent,
                          EditMixedPlaybackVoiceDataCallback onEditMixedPlaybackVoiceDataEvent,
                          Custom3dRolloffClientCallback onCustom3dRolloffCalculationClientEvent,
                          Custom3dRolloffWaveCallback onCustom3dRolloffCalculationWaveEvent,
                          EditCapturedVoiceDataCallback onEditCapturedVoiceDataEvent, const QString& logFolder)
{
    if (m_pEvtConverter.load() != nullptr) {
        // A second converter would orphan the JumpPads of the running
        // handlers; the first one stays.
        logAssertion("m_pEvtConverter == 0");
        return;
    }
    MainWindowCallbacks m;
    m.onUserLoggingMessageEvent = onUserLoggingMessageEvent;
    m.onFileTransferStatusEvent = onFileTransferStatusEvent;
    m.onSoundDeviceListChangedEvent = onSoundDeviceListChangedEvent;
    m.onEditPlaybackVoiceDataEvent = onEditPlaybackVoiceDataEvent;
    m.onEditPostProcessVoiceDataEvent = onEditPostProcessVoiceDataEvent;
    m.onEditMixedPlaybackVoiceDataEvent = onEditMixedPlaybackVoiceDataEvent;
    m.onCustom3dRolloffCalculationClientEvent = onCustom3dRolloffCalculationClientEvent;
    m.onCustom3dRolloffCalculationWaveEvent = onCustom3dRolloffCalculationWaveEvent;
    m.onEditCapturedVoiceDataEvent = onEditCapturedVoiceDataEvent;
    m_pEvtConverter.store(new EvtConverter(m, logFolder), std::memory_order_release);
}

void EvtConverter::destroy()
{
    // Stops the library's threads: no callback runs after this returns.
    vmxclient_destroyClientLib();
    delete m_pEvtConverter.exchange(nullptr);
}

std::shared_ptr<JumpPad> EvtConverter::lockJumpPad(uint64 scHandlerID)
{
    EvtConverter* c = getEvtConverter();
    if (c == nullptr) return nullptr;
    AnnotatedLocker lock(c->m_mutex);
    return c->m_scHandlerIDJumpPadMapping.value(scHandlerID);
}

JumpPad* EvtConverter::getJumpPad(uint64 scHandlerID)
{
    return lockJumpPad(scHandlerID).get();
}

uint64 EvtConverter::spawnServerConnectionHandler()
{
    EvtConverter* c = getEvtConverter();
    if (c == nullptr) return 0;
    AnnotatedLocker lock(c->m_mutex);
    uint64 scHandlerID = 0;
    if (vmxclient_spawnNewServerConnectionHandler(0, &scHandlerID) == 0 && scHandlerID != 0) {
        if (c->m_scHandlerIDJumpPadMapping.contains(scHandlerID))
            logAssertion("!getEvtConverter()->m_scHandlerIDJumpPadMapping.contains(scHandlerID)");
        // A JumpPad belongs to the UI thread. Whoever drops the last
        // reference, the JumpPad is deleted on that thread: at once when it
        // is the UI thread, else through the event loop.
        std::shared_ptr<JumpPad> pad(new JumpPad(scHandlerID), [](JumpPad* p) {
            if (QThread::currentThread() == p->thread())
                delete p;
            else {
                annotateHandOver(p);
                p->deleteLater();
            }
        });
        c->m_scHandlerIDJumpPadMapping.insert(scHandlerID, std::move(pad));
        return scHandlerID;
    }
    // Reached when the library refuses (not initialised, out of resources):
    // logged at ERROR, since a CRITICAL line would end the program.
    uilog::write(LogLevel_ERROR, QStringLiteral("Error spawning server connecting handler"), kChannel);
    return 0;
}

void EvtConverter::destroyServerConnectionHandler(uint64 scHandlerID)
{
    vmxclient_destroyServerConnectionHandler(scHandlerID);
    EvtConverter* c = getEvtConverter();
    if (c == nullptr) return;
    std::shared_ptr<JumpPad> pad;
    {
        AnnotatedLocker lock(c->m_mutex);
        const auto it = c->m_scHandlerIDJumpPadMapping.find(scHandlerID);
        if (it == c->m_scHandlerIDJumpPadMapping.end()) {
            uilog::write(LogLevel_ERROR, QStringLiteral("Failed to find schandlerID in terminate"), kChannel);
            return;
        }
        pad = std::move(it.value());
        c->m_scHandlerIDJumpPadMapping.erase(it);
    }
    // Deleted here unless a library thread is still emitting on it; that
    // thread's reference then ends it.
}
