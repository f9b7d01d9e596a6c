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
