#pragma once
// Host names to IP text for the drop handlers that ask whether a dragged
// item comes from an open connection. A drag-over must not wait for the
// name service, so a name not yet known starts a lookup in the background
// and answers empty; later calls get the cached address.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace servertabs {

// How long a looked-up address (or a failed lookup) is trusted.
constexpr qint64 kResolveCacheMs = 5 * 60 * 1000;

class HostResolver : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<qint64()>;
    // The lookup hands its first address (empty on failure) to `done`.
    using Lookup = std::function<void(const QString& name, QObject* context, std::function<void(QString)> done)>;

    explicit HostResolver(QObject* parent = nullptr);

    // IP literal: the trimmed text. Name: the cached address, else empty
    // (a lookup is started unless one runs).
    QString resolve(const QString& text);

    // Tests: a monotonic clock in ms and a lookup of their own.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }
    int lookupsStarted() const { return m_lookupsStarted; }

signals:
    void resolved(const QString& name, const QString& address);

private:
    struct Entry {
        QString address;
        qint64 at = 0;
        bool pending = false;
    };
    QHash<QString, Entry> m_cache;
    Clock m_clock;
    Lookup m_lookup;
    int m_lookupsStarted = 0;
};

}  // namespace servertabs
