#include "recordingseams.h"

#include <QMetaObject>
#include <QPointer>

SvPromptAnswer PromptTable::ask(QWidget*, const SvPromptRequest& request)
{
    m_asked.append(Asked{request, true});
    auto it = m_answers.constFind(request.key);
    if (it == m_answers.constEnd()) {
        m_unexpected.append(request.key);
        return SvPromptAnswer{};
    }
    return *it;
}

void PromptTable::show(QWidget*, const SvPromptRequest& request) { m_asked.append(Asked{request, false}); }

QStringList PromptTable::askedKeys() const
{
    QStringList keys;
    for (const Asked& a : m_asked) keys.append(a.request.key);
    return keys;
}

bool RecordingNotifications::playNotification(uint64 h, const QString&, int id, uint64, const QString&,
                                              anyID clientID, const QString&, int contactStatus, bool)
{
    m_played.append(Played{h, id, clientID, contactStatus});
    return false;
}

int RecordingNotifications::getTextLocation(const QString& pack, int id) const
{
    if (pack.isEmpty()) return 0;
    return m_locations.value(id, ServerTab);
}

QList<int> RecordingNotifications::playedIds(uint64 h) const
{
    QList<int> ids;
    for (const Played& p : m_played) {
        if (p.scHandlerID == h) ids.append(p.id);
    }
    return ids;
}

void TableLookup::lookup(const QString& address, quint16 port, bool known, QObject* receiver, LookupDone done)
{
    ++m_lookups;
    const QString resolved = m_table.value(address);
    QPointer<QObject> guard(receiver);
    const int answered = m_answeredPort.value_or(port);
    QMetaObject::invokeMethod(
        receiver,
        [guard, resolved, address, answered, known, done] {
            if (!guard) return;
            done(resolved, answered, address, known, resolved.isEmpty() ? 2u : 0u);
        },
        Qt::QueuedConnection);
}

RecordingSeams::RecordingSeams()
    : prompts(std::make_shared<PromptTable>()),
      notifications(std::make_shared<RecordingNotifications>()),
      chat(std::make_shared<SvChat>()),
      lookup(std::make_shared<TableLookup>())
{
    ServerViewSeams::resetToStandIns();
    ServerViewSeams& s = ServerViewSeams::current();
    s.prompts = prompts;
    s.notifications = notifications;
    s.chat = chat;
    s.bookmarks = lookup;
}

RecordingSeams::~RecordingSeams() { ServerViewSeams::resetToStandIns(); }

SvChannelDialog* RecordingChannelDialogs::createChannelDialog(QWidget* view, uint64 scHandlerID,
                                                              const SvChannelDialogValues& values)
{
    auto* dialog = new SvChannelDialog(view);
    dialog->setWindowFlag(Qt::Window);
    opened.append(Opened{scHandlerID, values, dialog});
    return dialog;
}

QWidget* RecordingChannelDialogs::openChannelDialog(uint64 scHandlerID, uint64 channelID) const
{
    for (const Opened& o : opened)
        if (o.dialog && o.scHandlerID == scHandlerID && o.values.channelID == channelID) return o.dialog;
    return nullptr;
}

void RecordingChannelDialogs::closeAll()
{
    for (const Opened& o : opened) delete o.dialog.data();
    opened.clear();
    applied.clear();
}

namespace {
class RecordedPeek : public SvFilePeek {
public:
    RecordedPeek(QObject* owner, RecordingFilePeeks* peeks) : SvFilePeek(owner), m_peeks(peeks) {}
    void start(const QList<uint64>& channelIDs, const QString& path, int flags) override
    {
        m_peeks->started.append({channelIDs, path, flags});
        const int answer = m_peeks->answer;
        if (answer == RecordingFilePeeks::kHold) {
            m_peeks->held.append(this);
            return;
        }
        QMetaObject::invokeMethod(this, [this, answer] { finish(answer); }, Qt::QueuedConnection);
    }

private:
    RecordingFilePeeks* m_peeks;
};
}  // namespace

SvFilePeek* RecordingFilePeeks::makeFilePeek(QObject* owner, uint64) { return new RecordedPeek(owner, this); }
