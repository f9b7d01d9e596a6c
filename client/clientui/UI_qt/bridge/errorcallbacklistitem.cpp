/*
 * Ties a pending answer to the application's thread and flags it once its owner dies.
 */
#include "errorcallbacklistitem.h"

#include <QCoreApplication>
#include <QThread>

ErrorCallbackListItem::ErrorCallbackListItem(bool handleSuccess, QObject* owner)
    : QObject(nullptr), m_handleSuccess(handleSuccess)
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Qt lets only an object's current thread push it elsewhere, so the registering thread
        // does it here.
        if (thread() != app->thread()) moveToThread(app->thread());
    }
    if (owner != nullptr) connect(owner, &QObject::destroyed, this, &ErrorCallbackListItem::onDestroyed);
}

void ErrorCallbackListItem::onDestroyed()
{
    m_ownerDestroyed.store(true, std::memory_order_release);
}
