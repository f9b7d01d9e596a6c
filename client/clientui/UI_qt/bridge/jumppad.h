#pragma once
// The library's events of one server connection as Qt signals. Library
// threads emit them; receivers connect with Qt::QueuedConnection, so the
// slots run on the receiver's (the UI) thread in the order of emission.

#include "jumppadsignals.h"
#include "tsanannotations.h"

#include <vmxclient/vmxclient.h>

#include <QObject>
#include <QString>

#include <utility>

class JumpPad : public QObject {
    Q_OBJECT

public:
    explicit JumpPad(uint64 scHandlerID);
    ~JumpPad() override;

    uint64 scHandlerID() const { return m_scHandlerID; }

    // Decodes one callback argument for a signal: texts from UTF-8 (a null
    // text becomes the empty string), values unchanged.
    static QString bridgeArg(const char* text) { return QString::fromUtf8(text, -1); }
    template <typename T>
    static T bridgeArg(T value) { return value; }

    // Events whose texts are converted: the callback's arguments without the
    // handler id, in the callback's order.
#define VMX_JUMPPAD_EMITTER_VALUES(Name)
#define VMX_JUMPPAD_EMITTER_QUERIED(Name)
#define VMX_JUMPPAD_EMITTER_TEXTS(Name) \
    template <typename... A> \
    void emit##Name(A... a) { [[maybe_unused]] const PostingOrder order; Q_EMIT on##Name(bridgeArg(a)...); }
#define VMX_JUMPPAD_EMITTER(index, Name, table, slot, work, params) VMX_JUMPPAD_EMITTER_##work(Name)
    VMX_JUMPPAD_SIGNALS(VMX_JUMPPAD_EMITTER)
#undef VMX_JUMPPAD_EMITTER
#undef VMX_JUMPPAD_EMITTER_TEXTS
#undef VMX_JUMPPAD_EMITTER_QUERIED
#undef VMX_JUMPPAD_EMITTER_VALUES

    // Events completed with the channel's name.
    void emitNewChannel(uint64 channelID, uint64 channelParentID);
    void emitNewChannelCreated(uint64 channelID, uint64 channelParentID, anyID invokerID, const char* invokerName,
                               const char* invokerUniqueIdentifier);
    void emitUpdateChannel(uint64 channelID);
    void emitUpdateChannelEdited(uint64 channelID, anyID invokerID, const char* invokerName,
                                 const char* invokerUniqueIdentifier);

    // Events completed with the moving client's name, type, unique
    // identifier and talk power.
    void emitClientMove(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                        const char* moveMessage);
    void emitClientMoveSubscription(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility);
    void emitClientMoveTimeout(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                               const char* timeoutMessage);
    void emitClientMoveMoved(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID moverID,
                             const char* moverName, const char* moverUniqueIdentifier, const char* moveMessage);
    void emitClientKickFromChannel(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                   anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier,
                                   const char* kickMessage);
    void emitClientKickFromServer(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                  anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier,
                                  const char* kickMessage);
    void emitClientBanFromServer(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                 anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier,
                                 uint64 time, const char* kickMessage);

    // Completed with the client's name and unique identifier.
    void emitClientChannelGroupChanged(uint64 channelGroupID, uint64 channelID, anyID clientID,
                                       anyID invokerClientID, const char* invokerName,
                                       const char* invokerUniqueIdentity);

signals:
#define VMX_JUMPPAD_SIGNAL(index, Name, table, slot, work, params) void on##Name params;
    VMX_JUMPPAD_SIGNALS(VMX_JUMPPAD_SIGNAL)
#undef VMX_JUMPPAD_SIGNAL

private:
    // What the library knows of a client and an event does not carry.
    struct ClientFlags {
        QString name;
        int type = 0;
        QString uniqueID;
        int talkPower = 0;
    };
    bool queryChannelName(uint64 channelID, QString& name) const;
    bool queryClientFlags(anyID clientID, ClientFlags& flags) const;

    template <typename Signal, typename... A>
    void emitWithChannelName(uint64 channelID, Signal signal, A&&... a)
    {
        QString name;
        if (!queryChannelName(channelID, name)) return;
        [[maybe_unused]] const PostingOrder order;
        Q_EMIT(this->*signal)(std::forward<A>(a)..., name);
    }
    template <typename Signal, typename... A>
    void emitWithClientFlags(anyID clientID, Signal signal, A&&... a)
    {
        ClientFlags f;
        if (!queryClientFlags(clientID, f)) return;
        [[maybe_unused]] const PostingOrder order;
        Q_EMIT(this->*signal)(std::forward<A>(a)..., f.name, f.type, f.uniqueID, f.talkPower);
    }

    const uint64 m_scHandlerID;
};
