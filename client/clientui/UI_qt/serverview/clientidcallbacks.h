#pragma once
// Turns a client's unique identifier into the client ids connected under it
// on one server connection: sends the library's client-id request, collects
// the ids the server reports for it, and when the request's answer arrives
// runs the task the requester bound, handing it those ids. One per server
// view, over the view's general answer list.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <vmxclient/vmxclient.h>

#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "bridge/vmxbindings.h"
#include "countedptr.h"

struct ClientIDCallbackData;

class ClientIDCallbacks {
public:
    // One client id the server reported for an identity, with the nickname.
    struct ClientIDEntry {
        anyID clientID = 0;
        QString nickname;
    };

    class TaskItem {
    public:
        virtual ~TaskItem() = default;
        virtual void call(const ClientIDCallbackData& data) = 0;
    };
    template <typename Binder>
    class TaskItem_t : public TaskItem {
    public:
        explicit TaskItem_t(const Binder& binder) : m_binder(binder) {}
        void call(const ClientIDCallbackData& data) override { m_binder(data); }

    private:
        Binder m_binder;
    };

    explicit ClientIDCallbacks(ErrorCallbackList* errorCallbackList);
    ClientIDCallbacks(const ClientIDCallbacks&) = delete;
    ClientIDCallbacks& operator=(const ClientIDCallbacks&) = delete;

    // Ids no lookup takes (the server's own, a plug-in's, a lookup whose
    // owner went) stay for the next lookup of their identity. A server that
    // sends them unasked must not grow the registry without end: beyond
    // these the oldest go, with one warning per connection.
    static constexpr int kMaxEntriesPerIdentity = 1000;
    static constexpr int kMaxIdentities = 1000;

    // One reported id of an identity, in arrival order; duplicates stay.
    void addClientID(const QString& uniqueIdentifier, anyID clientID, const QString& nickname);

    // Starts one lookup. The task runs when the answer arrives: on success,
    // on "empty result" (with no ids), or always when alwaysCall is set. It
    // never runs once `owner` is gone. Returns the library's answer to the
    // request: on an error no answer will come and the task never runs.
    template <typename Binder>
    unsigned int request(uint64 scHandlerID, const QString& uniqueIdentifier, const Binder& target, bool alwaysCall,
                         QObject* owner)
    {
        const counted_ptr<TaskItem> task(new TaskItem_t<Binder>(target));
        return startRequest(scHandlerID, uniqueIdentifier, task, alwaysCall, owner);
    }

    void onRequestFinished(const ECBData& data, const QString& uniqueIdentifier, counted_ptr<TaskItem> task,
                           bool alwaysCall);

    // Tests: ids collected and not yet handed to a task.
    QList<ClientIDEntry> pendingEntries(const QString& uniqueIdentifier) const { return m_entries.value(uniqueIdentifier); }
    int pendingIdentities() const { return static_cast<int>(m_entries.size()); }

private:
    unsigned int startRequest(uint64 scHandlerID, const QString& uniqueIdentifier, const counted_ptr<TaskItem>& task,
                      bool alwaysCall, QObject* owner);

    void warnDropped();

    QHash<QString, QList<ClientIDEntry>> m_entries;
    QList<QString> m_order;  // identities of m_entries, oldest first
    ErrorCallbackList* m_errorCallbackList;
    bool m_warnedDropped = false;
};

// What a task receives; valid only during the call.
struct ClientIDCallbackData {
    const ECBData& answer;
    const QString& uniqueIdentifier;
    const QList<ClientIDCallbacks::ClientIDEntry>& clients;

    // The first entry with that client id, or null.
    const ClientIDCallbacks::ClientIDEntry* find(anyID clientID) const;
};

