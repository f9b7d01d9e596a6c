// A child that installs the crash handler and then dies the way its first
// argument says. Arguments: <how> <documents folder> <reporter program>.

#include "shell/crashhandler.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <sys/mman.h>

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
