#pragma once
// Finds the client ids a unique identifier currently has on one server,
// invisible clients included: the whisper history asks it for a whisperer
// that is not in the user's view before it offers its menu.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include "clientlookuptimer.h"  // ClientsList

class ServerView;
struct ClientIDCallbackData;

class ClientLookup : public QObject {
    Q_OBJECT

public:
    // Starts the lookup at once.
    ClientLookup(const QString& uid, ServerView* view, QObject* parent);

    // Sends the request again.
    void start();

    QString uid() const { return m_uid; }
    // The client ids of the last answer.
    const ClientsList& clientIDs() const { return m_clientIDs; }

signals:
    void clientLookupDone(const QString& uid, const ClientsList& clientIDs);

private:
    void onClientIDs(const ClientIDCallbackData& answer);

    QString m_uid;
    // The view can go before the window that owns the lookup.
    QPointer<ServerView> m_view;
    QElapsedTimer m_started;
    ClientsList m_clientIDs;
};
