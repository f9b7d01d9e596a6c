#pragma once
// Asks the server again and again whether a whisper target that left the
// user's view is still connected: the whisper keeps reaching it under its
// old id until a lookup finds it gone.

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vmxclient/vmxclient_types.h>

class QTimer;
#include "serverview/serverview.h"
struct ClientIDCallbackData;

using ClientsList = QList<anyID>;
Q_DECLARE_METATYPE(ClientsList)

class ClientLookupTimer : public QObject {
    Q_OBJECT

public:
    // How often the server is asked; tests shorten it.
    static int intervalMs();
    static void setIntervalForTesting(int ms);

    ClientLookupTimer(const QString& clientUid, ServerView* view, QObject* parent);
    ~ClientLookupTimer() override;

    QString uid() const { return m_uid; }
    void restart();
    bool isRunning() const;

signals:
    void clientLookupDone(const QString& clientUid, const ClientsList& clientIDs);

public slots:
    void onTimeout();

private:
    void onClientIDs(const ClientIDCallbackData& answer);

    QString m_uid;
    QPointer<ServerView> m_view;
    QTimer* m_timer;
};
