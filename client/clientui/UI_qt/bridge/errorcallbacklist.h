#pragma once
// The pending answers of one connection's requests, by return code. A
// request registers a callback and sends the code it gets; the server's
// answer with that code runs the callback once.
//
// Registration may come from any thread (the remote folder peeker registers
// from its own); answers are dispatched on the UI thread.

#include "ecbdata.h"
#include "errorcallbacklistitem.h"
#include "vmxbindings.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <cstdint>

class ErrorCallbackList {
public:
    // A callback over a binder of a member function taking `const ECBData&`.
    template <typename B>
    class ErrorCallbackListItem_base_t : public ErrorCallbackListItem {
    public:
        ErrorCallbackListItem_base_t(const B& binder, bool handleSuccess, QObject* owner)
            : ErrorCallbackListItem(handleSuccess, owner), m_binder(binder)
        {
        }
        void call(const ECBData& data) override { m_binder(data); }

    private:
        B m_binder;
    };

    explicit ErrorCallbackList(const QString& prefix);
    ~ErrorCallbackList();
    ErrorCallbackList(const ErrorCallbackList&) = delete;
    ErrorCallbackList& operator=(const ErrorCallbackList&) = delete;

    // Takes ownership of the item; returns its new return code.
    QString add(ErrorCallbackListItem* item);
    template <typename B>
    QString add(const B& binder, bool handleSuccess, QObject* owner)
    {
        return add(new ErrorCallbackListItem_base_t<B>(binder, handleSuccess, owner));
    }

    // One answer. False when the code is not this list's (errorMessage is
    // then untouched). Otherwise the callback ran or was dropped, and
    // errorMessage is empty unless a failure's text is left to report.
    bool handleServerError(const QString& returnCode, QString& errorMessage, unsigned int error,
                           const unsigned int* failedPermission);

    QString nextReturnCode();

private:
    const QString m_prefix;
    QMutex m_mutex;  // guards the counter and the table
    uint64_t m_counter = 0;
    QHash<QString, ErrorCallbackListItem*> m_callbacks;
};
