#pragma once
// Qt's mutexes wait on futexes inside Qt's own library, which the thread
// sanitizer does not see; these locks tell it about the ordering they give,
// so its reports stay about real races. Outside a thread-sanitizer build
// they are plain lockers.

#if defined(__SANITIZE_THREAD__)
#define VMX_BRIDGE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VMX_BRIDGE_TSAN 1
#endif
#endif

#ifdef VMX_BRIDGE_TSAN
#include <mutex>
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

// An object handed to another thread through Qt's event queue: the sender
// calls handOver before posting, the receiving thread takeOver before use.
inline void annotateHandOver([[maybe_unused]] void* object)
{
#ifdef VMX_BRIDGE_TSAN
    __tsan_release(object);
#endif
}
inline void annotateTakeOver([[maybe_unused]] void* object)
{
#ifdef VMX_BRIDGE_TSAN
    __tsan_acquire(object);
#endif
}

template <typename Mutex>
class AnnotatedLocker {
public:
    explicit AnnotatedLocker(Mutex& m) : m_mutex(m)
    {
        m_mutex.lock();
#ifdef VMX_BRIDGE_TSAN
        __tsan_acquire(&m_mutex);
#endif
    }
    ~AnnotatedLocker()
    {
#ifdef VMX_BRIDGE_TSAN
        __tsan_release(&m_mutex);
#endif
        m_mutex.unlock();
    }
    AnnotatedLocker(const AnnotatedLocker&) = delete;
    AnnotatedLocker& operator=(const AnnotatedLocker&) = delete;

private:
    Mutex& m_mutex;
};

// Held around every signal the bridge emits. A queued emit appends the call
// to the receiving thread's event list, and Qt orders two library threads'
// appends with a futex lock inside its own library; the sanitizer sees both
// appends (the list's reallocation) but not that lock. In a thread-sanitizer
// build the emits take this lock as well, which gives the sanitizer the order
// Qt gives them (recursive: a slot connected directly may emit again);
// otherwise it is nothing. The receiving side: see watchPostedCalls.
#ifdef VMX_BRIDGE_TSAN
inline std::recursive_mutex& postingOrderMutex()
{
    static std::recursive_mutex m;
    return m;
}
#endif

class PostingOrder {
public:
#ifdef VMX_BRIDGE_TSAN
    PostingOrder() { postingOrderMutex().lock(); }
    ~PostingOrder() { postingOrderMutex().unlock(); }
#else
    PostingOrder() = default;
#endif
    PostingOrder(const PostingOrder&) = delete;
    PostingOrder& operator=(const PostingOrder&) = delete;
};

// The arguments of a queued call are made on the emitting thread and read by
// the slot on the UI thread, handed over inside Qt under the same unseen lock.
// In a thread-sanitizer build, the UI thread passes through the posting lock
// before each event it delivers: the call was posted while its emitter
// held that lock, so the emitter's writes are ordered before the slot's reads.
// Called on the UI thread; installs once; nothing outside such a build.
void watchPostedCalls();
