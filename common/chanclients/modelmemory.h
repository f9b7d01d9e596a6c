#pragma once
// How the model's objects and maps take their memory from the connection's
// model memory (or the ordinary heap for objects made outside a model).

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>

#include "common/shortbytes.h"

namespace modelmemory {

// Names compared and hashed as views, so that a lookup with any text builds
// no key.
struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return shortBytesLess(a, b); }
};
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

inline std::pmr::memory_resource* orHeap(std::pmr::memory_resource* memory) {
    return memory != nullptr ? memory : std::pmr::new_delete_resource();
}

// Deletes a channel or client made by make(): the object's own table names
// the memory it came from.
struct Delete {
    template <typename T>
    void operator()(T* object) const {
        std::pmr::memory_resource* memory = orHeap(object->getMemory());
        object->~T();
        memory->deallocate(object, sizeof(T), alignof(T));
    }
};

template <typename T>
using Owned = std::unique_ptr<T, Delete>;

// `T` built in `memory`; its constructor must give its table that memory.
template <typename T, typename... Args>
Owned<T> make(std::pmr::memory_resource* memory, Args&&... args) {
    memory = orHeap(memory);
    void* at = memory->allocate(sizeof(T), alignof(T));
    try {
        return Owned<T>(new (at) T(std::forward<Args>(args)...));
    } catch (...) {
        memory->deallocate(at, sizeof(T), alignof(T));
        throw;
    }
}

}  // namespace modelmemory
