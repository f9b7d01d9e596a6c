#pragma once
// Whisper lists. Absent: nothing is kept.

#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>

#include <vmxclient/vmxclient_types.h>

class TreeItem;

class SvWhisper {
public:
    virtual ~SvWhisper() = default;
    virtual void onWhisperReceived(uint64 /*scHandlerID*/, anyID /*clientID*/) {}
    virtual void onServerViewDisconnected(uint64 /*scHandlerID*/) {}
    virtual void restartWhisperLists(uint64 /*scHandlerID*/, const QString& /*serverUID*/) {}
    virtual void onClientWhispering(uint64 /*scHandlerID*/, anyID /*clientID*/, int /*status*/, TreeItem* /*item*/) {}
    virtual bool isClientAllowed(uint64 /*scHandlerID*/, anyID /*clientID*/) const { return false; }
    virtual void touchClient(uint64 /*scHandlerID*/, anyID /*clientID*/, bool /*add*/) {}
    // An asked-for unique identifier no chat message waited for.
    virtual void clientUIDKnown(uint64 /*scHandlerID*/, anyID /*clientID*/, const QString& /*uid*/,
                                const QString& /*nickname*/) {}
    virtual void onWhisperError(uint64 /*scHandlerID*/, unsigned int /*error*/) {}
    // The lists a whisper hotkey can name, as (id, name), by name; the
    // temporary reply lists are not among them.
    virtual QList<QPair<QUuid, QString>> whisperLists() const { return {}; }
    // The name of the list with that id; empty when no list has it.
    virtual QString whisperListName(const QUuid& /*list*/) const { return {}; }
};
