#include "jumppad.h"

#include "foundation/uilog.h"
#include "tsanannotations.h"

#ifdef VMX_BRIDGE_TSAN
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#endif

namespace {

const QString kChannel = QStringLiteral("EvtConverter");

void logAssertionFalse(const std::source_location& where = std::source_location::current())
{
    uilog::assertion(QStringLiteral("false"), where);
}

// Reads one library text and releases it at once. False when the read
// failed (the text is set only after a successful read); a failed release
// is reported through releaseFailed. The release comes right after the copy,
// not after the signal went out: holding the library's texts until the
// emission leaked every text already read whenever a later query of the
// same event failed and nothing was emitted.
template <typename Query>
bool readLibraryText(Query query, QString& out, bool& releaseFailed)
{
    char* text = nullptr;
    if (query(&text) != 0) return false;
    out = QString::fromUtf8(text, -1);
    releaseFailed = vmxclient_freeMemory(text) != 0;
    return true;
}

}  // namespace

JumpPad::JumpPad(uint64 scHandlerID) : QObject(nullptr), m_scHandlerID(scHandlerID)
{
    watchPostedCalls();
}

void watchPostedCalls()
{
#ifdef VMX_BRIDGE_TSAN
    class PostedCallWatcher : public QObject {
    public:
        using QObject::QObject;
        // Every event, without looking at it: an event another thread made
        // may not be read before this point.
        bool eventFilter(QObject*, QEvent*) override
        {
            postingOrderMutex().lock();
            postingOrderMutex().unlock();
            return false;
        }
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    static QPointer<PostedCallWatcher> watcher;  // null again when an application ended
    if (watcher) return;
    watcher = new PostedCallWatcher(app);  // lives as long as the application
    app->installEventFilter(watcher);
#endif
}

// The last emitter may have let go on a library thread; whatever it did
// before is complete by the time the event loop deletes the JumpPad.
JumpPad::~JumpPad()
{
    annotateTakeOver(this);
}

bool JumpPad::queryChannelName(uint64 channelID, QString& name) const
{
    bool releaseFailed = false;
    const bool ok = readLibraryText(
        [&](char** t) { return vmxclient_getChannelVariableAsString(m_scHandlerID, channelID, channel_name, t); },
        name, releaseFailed);
    if (!ok || releaseFailed) logAssertionFalse();
    return ok;
}

bool JumpPad::queryClientFlags(anyID clientID, ClientFlags& f) const
{
    // A server can name a client the library has already forgotten, so a
    // failed query is outside input: logged at ERROR, the event dropped.
    const auto fail = [] {
        uilog::write(LogLevel_ERROR, QStringLiteral("Error while querying client flags, this should never happen..."),
                     kChannel);
        return false;
    };
    bool releaseFailed = false;
    bool uidReleaseFailed = false;
    if (!readLibraryText(
            [&](char** t) { return vmxclient_getClientVariableAsString(m_scHandlerID, clientID, client_nickname, t); },
            f.name, releaseFailed))
        return fail();
    if (vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_type, &f.type) != 0) return fail();
    if (!readLibraryText(
            [&](char** t) {
                return vmxclient_getClientVariableAsString(m_scHandlerID, clientID, client_unique_identifier, t);
            },
            f.uniqueID, uidReleaseFailed))
        return fail();
    if (vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_talk_power, &f.talkPower) != 0)
        return fail();
    // The texts are copied already; a failed release is reported, the event
    // still goes out.
    if (releaseFailed || uidReleaseFailed) fail();
    return true;
}

void JumpPad::emitNewChannel(uint64 channelID, uint64 channelParentID)
{
    emitWithChannelName(channelID, &JumpPad::onNewChannel, channelID, channelParentID);
}

void JumpPad::emitNewChannelCreated(uint64 channelID, uint64 channelParentID, anyID invokerID,
                                    const char* invokerName, const char* invokerUniqueIdentifier)
{
    emitWithChannelName(channelID, &JumpPad::onNewChannelCreated, channelID, channelParentID, invokerID,
                        bridgeArg(invokerName), bridgeArg(invokerUniqueIdentifier));
}

void JumpPad::emitUpdateChannel(uint64 channelID)
{
    emitWithChannelName(channelID, &JumpPad::onUpdateChannel, channelID);
}

void JumpPad::emitUpdateChannelEdited(uint64 channelID, anyID invokerID, const char* invokerName,
                                      const char* invokerUniqueIdentifier)
{
    emitWithChannelName(channelID, &JumpPad::onUpdateChannelEdited, channelID, invokerID, bridgeArg(invokerName),
                        bridgeArg(invokerUniqueIdentifier));
}

void JumpPad::emitClientMove(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                             const char* moveMessage)
{
    emitWithClientFlags(clientID, &JumpPad::onClientMove, clientID, oldChannelID, newChannelID, visibility,
                        bridgeArg(moveMessage));
}

void JumpPad::emitClientMoveSubscription(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility)
{
    emitWithClientFlags(clientID, &JumpPad::onClientMoveSubscription, clientID, oldChannelID, newChannelID,
                        visibility);
}

void JumpPad::emitClientMoveTimeout(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                    const char* timeoutMessage)
{
    emitWithClientFlags(clientID, &JumpPad::onClientMoveTimeout, clientID, oldChannelID, newChannelID, visibility,
                        bridgeArg(timeoutMessage));
}

void JumpPad::emitClientMoveMoved(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                  anyID moverID, const char* moverName, const char* moverUniqueIdentifier,
                                  const char* moveMessage)
{
    emitWithClientFlags(clientID, &JumpPad::onClientMoveMoved, clientID, oldChannelID, newChannelID, visibility,
                        moverID, bridgeArg(moverName), bridgeArg(moverUniqueIdentifier), bridgeArg(moveMessage));
}

void JumpPad::emitClientKickFromChannel(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                        anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier,
                                        const char* kickMessage)
{
    emitWithClientFlags(clientID, &JumpPad::onClientKickFromChannel, clientID, oldChannelID, newChannelID,
                        visibility, kickerID, bridgeArg(kickerName), bridgeArg(kickerUniqueIdentifier),
                        bridgeArg(kickMessage));
}

void JumpPad::emitClientKickFromServer(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                       anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier,
                                       const char* kickMessage)
{
    emitWithClientFlags(clientID, &JumpPad::onClientKickFromServer, clientID, oldChannelID, newChannelID,
                        visibility, kickerID, bridgeArg(kickerName), bridgeArg(kickerUniqueIdentifier),
                        bridgeArg(kickMessage));
}

void JumpPad::emitClientBanFromServer(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                      anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier,
                                      uint64 time, const char* kickMessage)
{
    emitWithClientFlags(clientID, &JumpPad::onClientBanFromServer, clientID, oldChannelID, newChannelID, visibility,
                        kickerID, bridgeArg(kickerName), bridgeArg(kickerUniqueIdentifier), time,
                        bridgeArg(kickMessage));
}

void JumpPad::emitClientChannelGroupChanged(uint64 channelGroupID, uint64 channelID, anyID clientID,
                                            anyID invokerClientID, const char* invokerName,
                                            const char* invokerUniqueIdentity)
{
    QString name;
    QString uid;
    bool nameReleaseFailed = false;
    bool uidReleaseFailed = false;
    const bool ok =
        readLibraryText(
            [&](char** t) { return vmxclient_getClientVariableAsString(m_scHandlerID, clientID, client_nickname, t); },
            name, nameReleaseFailed) &&
        readLibraryText(
            [&](char** t) {
                return vmxclient_getClientVariableAsString(m_scHandlerID, clientID, client_unique_identifier, t);
            },
            uid, uidReleaseFailed);
    if (!ok || nameReleaseFailed || uidReleaseFailed) logAssertionFalse();
    if (!ok) return;
    [[maybe_unused]] const PostingOrder order;
    Q_EMIT onClientChannelGroupChanged(channelGroupID, channelID, clientID, name, uid, invokerClientID,
                                       bridgeArg(invokerName), bridgeArg(invokerUniqueIdentity));
}
