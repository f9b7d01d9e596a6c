#include "foundation/singleton.h"

namespace {

QList<SingletonBase*>& singletons() {
    static QList<SingletonBase*> list;
    return list;
}

}  // namespace

void SingletonBase::registerSingleton(SingletonBase* singleton) {
    if (singleton) singletons().append(singleton);
}

void SingletonBase::unregisterSingleton(SingletonBase* singleton) {
    // Every entry of the object goes, not only the first: an object listed
    // twice and unregistered once by its destructor would leave a pointer to
    // freed memory that destroyAll then deletes a second time.
    singletons().removeAll(singleton);
}

void SingletonBase::destroyAll() {
    // A destructor unregisters its object (and may delete others), so take
    // the last entry afresh each time.
    while (!singletons().isEmpty()) {
        SingletonBase* last = singletons().takeLast();
        delete last;
    }
}

QList<SingletonBase*> SingletonBase::registered() { return singletons(); }
