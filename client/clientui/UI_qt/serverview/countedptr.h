#pragma once
// An owning pointer with a plain (not atomic) reference count: the last copy
// to go deletes the object through its virtual destructor. For objects that
// only the UI thread touches, such as the pending tasks of client-id lookups.

#include <utility>

template <typename T>
class counted_ptr {
public:
    counted_ptr() = default;
    explicit counted_ptr(T* object) : m_block(object ? new Block{object, 1} : nullptr) {}
    counted_ptr(const counted_ptr& other) : m_block(other.m_block) { if (m_block) ++m_block->count; }
    counted_ptr(counted_ptr&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    counted_ptr& operator=(counted_ptr other) noexcept {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~counted_ptr() { release(); }

    void reset() { counted_ptr().swapWith(*this); }
    T* get() const { return m_block ? m_block->object : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return m_block != nullptr; }
    int useCount() const { return m_block ? m_block->count : 0; }

private:
    struct Block {
        T* object;
        int count;
    };
    void swapWith(counted_ptr& other) noexcept { std::swap(m_block, other.m_block); }
    void release() {
        if (m_block && --m_block->count == 0) {
            delete m_block->object;
            delete m_block;
        }
        m_block = nullptr;
    }
    Block* m_block = nullptr;
};
