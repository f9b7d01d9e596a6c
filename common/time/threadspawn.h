#pragma once

// Callable that runs one member function of an object; a thread started with
// it runs that function and ends when it returns.
template <class T>
struct ThreadSpawn {
    T* object;
    void (T::*function)();
    void operator()() const { (object->*function)(); }
};
