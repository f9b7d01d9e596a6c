#pragma once
// Doubles of the server view's seams for tests: a prompt table that answers
// each question by its key and records it, notifications that record what
// would have played, and a helper that installs a fresh set.

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "seams/serverviewseams.h"

// Answers questions from a table keyed by the question's key; a question not
// in the table is answered "cancelled" and recorded as unexpected.
class PromptTable : public SvPrompts {
public:
    struct Asked {
        SvPromptRequest request;
        bool blocking = true;
    };
    void answer(const QString& key, int button, const QString& text = QString(), bool doNotShowAgain = false) {
        m_answers[key] = {button, text, doNotShowAgain};
    }
    SvPromptAnswer ask(QWidget* parent, const SvPromptRequest& request) override;
    void show(QWidget* parent, const SvPromptRequest& request) override;

    QList<Asked> asked() const { return m_asked; }
    QStringList askedKeys() const;
    QStringList unexpected() const { return m_unexpected; }
    void clear() { m_asked.clear(); m_unexpected.clear(); }

private:
    QHash<QString, SvPromptAnswer> m_answers;
    QList<Asked> m_asked;
    QStringList m_unexpected;
};

// Records every notification the view plays; text locations come from a
// table (default: the server tab), as the stand-in gives them.
class RecordingNotifications : public SvNotifications {
public:
    struct Played {
        uint64 scHandlerID = 0;
        int id = 0;
        anyID clientID = 0;
        int contactStatus = NoContact;
    };
    bool playNotification(uint64 h, const QString& pack, int id, uint64 channelID, const QString& channelName,
                          anyID clientID, const QString& clientName, int contactStatus, bool force) override;
    int getTextLocation(const QString& pack, int id) const override;
    // Every notification counts as switched on.
    bool isEnabled(const QString&, int) const override { return true; }
    void setTextLocation(int id, int location) { m_locations[id] = location; }

    QList<Played> played() const { return m_played; }
    QList<int> playedIds(uint64 h) const;
    void clear() { m_played.clear(); }

private:
    QList<Played> m_played;
    QHash<int, int> m_locations;
};

// The bookmarks' lookup answered at once from a table of host names; other
// names fail to resolve. Answers are queued like the real lookup's.
class TableLookup : public SvBookmarks {
public:
    void resolves(const QString& name, const QString& address) { m_table[name] = address; }
    // Every answer names this port instead of the one asked with, as a
    // name server's answer does.
    void answersPort(int port) { m_answeredPort = port; }
    void lookup(const QString& address, quint16 port, bool known, QObject* receiver, LookupDone done) override;
    int lookups() const { return m_lookups; }

private:
    QHash<QString, QString> m_table;
    int m_lookups = 0;
    std::optional<int> m_answeredPort;
};

// A fresh set of seams with the doubles in place; the rest are stand-ins.
// Restores stand-ins when it goes.
struct RecordingSeams {
    RecordingSeams();
    ~RecordingSeams();
    std::shared_ptr<PromptTable> prompts;
    std::shared_ptr<RecordingNotifications> notifications;
    std::shared_ptr<SvChat> chat;
    std::shared_ptr<TableLookup> lookup;
};

// Channel dialogs the view opens, each recorded with its initial values; an
// open one is found again by (handler, channel) as the real dialogs register
// themselves. Tests answer a dialog by emitting its signal.
class RecordingChannelDialogs : public SvAdminDialogs {
public:
    struct Opened {
        uint64 scHandlerID = 0;
        SvChannelDialogValues values;
        QPointer<SvChannelDialog> dialog;
    };
    struct Applied {
        QWidget* dialog = nullptr;
        unsigned int error = 0;
    };
    SvChannelDialog* createChannelDialog(QWidget* view, uint64 scHandlerID, const SvChannelDialogValues& values) override;
    QWidget* openChannelDialog(uint64 scHandlerID, uint64 channelID) const override;
    void channelPermissionsApplied(QWidget* dialog, unsigned int error) override { applied.append({dialog, error}); }
    // Closes and forgets every dialog.
    void closeAll();

    QList<Opened> opened;
    QList<Applied> applied;
};

// File peeks for channel deletions: each start is recorded; the peek then
// reports `answer` files (queued, as the real one reports from its thread),
// or, with kHold, waits until the test finishes it.
class RecordingFilePeeks : public SvFileBrowser {
public:
    static constexpr int kHold = -100;
    struct Started {
        QList<uint64> channelIDs;
        QString path;
        int flags = 0;
    };
    SvFilePeek* makeFilePeek(QObject* owner, uint64 scHandlerID) override;

    int answer = -1;
    QList<Started> started;
    QList<QPointer<SvFilePeek>> held;
};
