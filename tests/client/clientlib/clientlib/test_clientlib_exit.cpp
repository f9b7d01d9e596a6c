// A program that ends while the library is still alive (no
// vmxclient_destroyClientLib): its exit handlers run beside the library's
// threads and must neither hang nor crash.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "client/clientlib/include/vmxclient/vmxclient.h"

// The leak checker would report the library the child never destroys.
extern "C" void __lsan_disable() __attribute__((weak));

namespace {

// A local UDP port that nobody answers: the connection keeps retrying while
// the child ends.
int silentPort(int& socketOut) {
    socketOut = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socketOut, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    socklen_t length = sizeof address;
    getsockname(socketOut, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

[[noreturn]] void runChild(int port, bool connect) {
    if (__lsan_disable) __lsan_disable();
    if (vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./") != 0) std::_Exit(10);
    uint64 handler = 0;
    if (vmxclient_spawnNewServerConnectionHandler(0, &handler) != 0) std::_Exit(11);
    if (connect) {
        char* identity = nullptr;
        if (vmxclient_createIdentity(&identity) != 0) std::_Exit(12);
        if (vmxclient_startConnection(handler, identity, "127.0.0.1", static_cast<unsigned>(port), "Leaver", nullptr,
                                      0, "", "", "") != 0)
            std::_Exit(13);
        vmxclient_freeMemory(identity);
    }
    // Let the library's threads settle into their waits (the timer thread
    // pauses between its cycles): the exit must find them there.
    poll(nullptr, 0, 350);
    // Returning from main does the same: the exit handlers and the static
    // destructors run while the library's threads are still there.
    std::exit(0);
}

struct ExitCase {
    const char* name;
    bool connect;
};

class LibraryExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(LibraryExit, ProcessEndsPromptlyWithoutDestroyingTheLibrary) {
    int serverSocket = -1;
    const int port = silentPort(serverSocket);
    ASSERT_NE(port, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) runChild(port, GetParam().connect);

    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(pidFd, 0);
    pollfd waitFor{pidFd, POLLIN, 0};
    // Generous: a hang is what this catches, not slowness.
    const int ready = poll(&waitFor, 1, 60000);
    if (ready != 1) kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(pidFd);
    close(serverSocket);
    ASSERT_EQ(ready, 1) << "the process hung in its exit handlers";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Lifecycles, LibraryExit,
                         ::testing::Values(ExitCase{"IdleHandler", false}, ExitCase{"ConnectingHandler", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
