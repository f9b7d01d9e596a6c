// A child that installs the crash handler and then dies the way its first
// argument says. Arguments: <how> <documents folder> <reporter program>.

#include "shell/crashhandler.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

// The C library's own allocator, past the sanitizer's: its heap checks
// abort while it holds its lock, as in a program built without sanitizers.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* pointer);

namespace {

[[noreturn]] void die(const char* how) {
    if (std::strcmp(how, "segv") == 0) {
        // A real fault, not a raised signal: a write to a page without
        // access (a null write would be caught by the sanitizers first).
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    } else if (std::strcmp(how, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(how, "fpe") == 0) {
        std::raise(SIGFPE);
    } else if (std::strcmp(how, "bus") == 0) {
        std::raise(SIGBUS);
    } else if (std::strcmp(how, "ill") == 0) {
        std::raise(SIGILL);
    } else if (std::strcmp(how, "doublefree") == 0) {
        // A second thread, as the program has: only then does fork take
        // the allocator's locks. The block is too large for the
        // allocator's per-thread cache, so the second free is caught
        // inside the arena, under its lock.
        std::thread([] { pause(); }).detach();
        void* block = __libc_malloc(4096);
        __libc_free(block);
        __libc_free(block);
    } else if (std::strcmp(how, "throw") == 0) {
        throw std::runtime_error("nobody catches this");
    }
    std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    crashhandler::Setup setup;
    setup.documentsFolder = QString::fromLocal8Bit(argv[2]);
    setup.reporterProgram = QString::fromLocal8Bit(argv[3]);
    setup.libraryVersion = 1234567;
    setup.utcOffsetSeconds = 3600;
    crashhandler::installCrashHandler(setup);
    die(argv[1]);
}
