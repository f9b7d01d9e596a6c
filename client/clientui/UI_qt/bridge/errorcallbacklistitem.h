#pragma once
// One pending answer of a return-coded request: called at most once, and
// never after its owner object is gone.

#include "ecbdata.h"

#include <QObject>

#include <atomic>

class ErrorCallbackListItem : public QObject {
    Q_OBJECT

public:
    // owner may be null. The item belongs to the UI thread whatever thread
    // registers it, so the owner's destruction there marks it at once.
    ErrorCallbackListItem(bool handleSuccess, QObject* owner);

    virtual void call(const ECBData& data) = 0;

    bool handleSuccess() const { return m_handleSuccess; }
    bool ownerDestroyed() const { return m_ownerDestroyed.load(std::memory_order_acquire); }

public slots:
    void onDestroyed();

private:
    const bool m_handleSuccess;
    std::atomic<bool> m_ownerDestroyed{false};
};
