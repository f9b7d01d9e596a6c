#pragma once
// The transfer manager's slot counts and limits as the file-transfer
// subsystem keeps them: a count that brings the sum to 10 or more lowers
// the other one, a limit lowers its direction's count to limit / 5, a count
// raises a set limit to 5 per slot, and every adjustment is reported to the
// listeners as it happens. Records the calls it gets.

#include <QMap>
#include <QStringList>

#include "shell/seams/mainwindowseams.h"

class RuleTransfers : public TransfersSeam {
public:
    int downloads = 2;
    int uploads = 2;
    qint64 downloadLimit = 0;
    qint64 uploadLimit = 0;
    QStringList calls;

    int simultaneousDownloads() const override { return downloads; }
    int simultaneousUploads() const override { return uploads; }
    qint64 downloadSpeedLimit() const override { return downloadLimit; }
    qint64 uploadSpeedLimit() const override { return uploadLimit; }

    void setSimultaneousDownloads(int n) override {
        calls << QStringLiteral("downloads %1").arg(n);
        setCount(n, downloads, uploads, downloadLimit, true);
    }
    void setSimultaneousUploads(int n) override {
        calls << QStringLiteral("uploads %1").arg(n);
        setCount(n, uploads, downloads, uploadLimit, false);
    }
    void setDownloadSpeedLimit(qint64 limit) override {
        calls << QStringLiteral("download limit %1").arg(limit);
        setLimit(limit, downloadLimit, downloads, true);
    }
    void setUploadSpeedLimit(qint64 limit) override {
        calls << QStringLiteral("upload limit %1").arg(limit);
        setLimit(limit, uploadLimit, uploads, false);
    }
    int addChangeListener(ChangeListener listener) override {
        m_listeners.insert(++m_nextId, std::move(listener));
        return m_nextId;
    }
    void removeChangeListener(int id) override { m_listeners.remove(id); }
    int listenerCount() const { return int(m_listeners.size()); }

private:
    void notify(TransferValue what, bool download) {
        const auto listeners = m_listeners;
        for (const auto& listener : listeners) listener(what, download);
    }
    void setCount(int n, int& own, int& other, qint64& limit, bool download) {
        if (n != 0 && n + other >= 10) {
            other = 10 - n;
            notify(TransferValue::Slots, !download);
        }
        if (n != own) {
            own = n;
            notify(TransferValue::Slots, download);
            if (limit != 0 && 5 * qint64(n) > limit) download ? setDownloadSpeedLimit(5 * n) : setUploadSpeedLimit(5 * n);
        }
    }
    void setLimit(qint64 limit, qint64& own, int& count, bool download) {
        if (limit == own) return;
        own = limit;
        const qint64 fitting = qMin(limit / 5, qint64(10));
        if (fitting != 0 && fitting < count) download ? setSimultaneousDownloads(int(fitting)) : setSimultaneousUploads(int(fitting));
        notify(TransferValue::SpeedLimit, download);
    }

    QMap<int, ChangeListener> m_listeners;
    int m_nextId = 0;
};
