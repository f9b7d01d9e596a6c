/*
 * Hands out return codes and matches a server answer to its pending callback. An item leaves the
 * table before it is called, so a repeated answer finds nothing and yields false.
 */
#include "errorcallbacklist.h"

#include "tsanannotations.h"

ErrorCallbackList::ErrorCallbackList(const QString& prefix) : m_prefix(prefix) {}

ErrorCallbackList::~ErrorCallbackList()
{
    AnnotatedLocker lock(m_mutex);
    qDeleteAll(m_callbacks);
    m_callbacks.clear();
}

QString ErrorCallbackList::nextReturnCode()
{
    AnnotatedLocker lock(m_mutex);
    // The counter is shared with add(), so a code from here never equals a registered one; count
    // 36 gives the prefix plus "10".
    ++m_counter;
    return m_prefix + QString::number(m_counter, 36);
}

QString ErrorCallbackList::add(ErrorCallbackListItem* item)
{
    AnnotatedLocker lock(m_mutex);
    ++m_counter;
    const QString code = m_prefix + QString::number(m_counter, 36);
    m_callbacks.insert(code, item);
    return code;
}

bool ErrorCallbackList::handleServerError(const QString& returnCode, QString& errorMessage, unsigned int error,
                                          const unsigned int* failedPermission)
{
    ErrorCallbackListItem* item = nullptr;
    {
        // Taken out under the lock, called without it: a callback may
        // register its next request on this list.
        AnnotatedLocker lock(m_mutex);
        item = m_callbacks.take(returnCode);
    }
    if (item == nullptr) return false;
    if (item->ownerDestroyed()) {
        errorMessage.clear();
    } else if (error != 0 || item->handleSuccess()) {
        // A copy, so the code holds even if returnCode refers to the string the callback may
        // clear.
        const QString code = returnCode;
        item->call(ECBData{errorMessage, error, failedPermission, code});
        // After a failure, the text the callback left stands.
        if (error == 0) errorMessage.clear();
    } else {
        errorMessage.clear();
    }
    delete item;
    return true;
}
