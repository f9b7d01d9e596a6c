#pragma once
// Process-wide objects that live until the application quits. Each one is
// registered when it is created and destroyed, last registered first, when
// the application is about to quit, so a later singleton may still use an
// earlier one while it goes away.

#include <QList>

class SingletonBase {
public:
    virtual ~SingletonBase() = default;

    // Appends a freshly created singleton to the process-wide list.
    static void registerSingleton(SingletonBase* singleton);
    // Removes a singleton from the list (called by every singleton's
    // destructor, so deleting one early never leaves a dangling entry).
    static void unregisterSingleton(SingletonBase* singleton);
    // Deletes the registered singletons, last registered first, until the
    // list is empty.
    static void destroyAll();
    // The registered singletons in order of registration (for tests).
    static QList<SingletonBase*> registered();

protected:
    SingletonBase() = default;

private:
    SingletonBase(const SingletonBase&) = delete;
    SingletonBase& operator=(const SingletonBase&) = delete;
};

// Base of a process-wide object of class T, created on the first instance()
// call. T derives from Singleton<T> and gives it access to its constructor.
template <class T>
class Singleton : public SingletonBase {
public:
    static T* instance() {
        if (!s_instance) {
            s_instance = new T();
            registerSingleton(s_instance);
        }
        return s_instance;
    }

    static bool hasInstance() { return s_instance != nullptr; }

protected:
    Singleton() = default;
    ~Singleton() override {
        unregisterSingleton(this);
        s_instance = nullptr;
    }

private:
    static inline T* s_instance = nullptr;
};
