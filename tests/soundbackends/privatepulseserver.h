#pragma once
// A PulseAudio server of the test's own: a private runtime folder and home
// (set in the environment, so every client of the process reaches only this
// server), one null sink, stopped and removed with the object. `running()`
// is false, with the reason in `why()`, only where no server can be started.
// Used by the backend tests and by the interface tests that list and open
// real devices.

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

// Tests that find no server skip with why(), and fail in CI.
#include "../servicemissing.h"

class PrivatePulseServer {
public:
    // The null sink the server starts with; its monitor is a capture device.
    static constexpr const char* kDefaultSink = "vmxtest_sink";

    explicit PrivatePulseServer(const std::string& sink = kDefaultSink) : m_Sink(sink) {
        char templ[] = "/tmp/vmx_pulse_XXXXXX";
        if (const char* made = mkdtemp(templ)) m_Root = made;
        if (m_Root.empty()) {
            m_Why = "no temporary folder";
            return;
        }
        const std::string runtime = m_Root + "/run", home = m_Root + "/home";
        mkdir(runtime.c_str(), 0700);
        mkdir(home.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        unsetenv("PULSE_SERVER");
        if (run("command -v pulseaudio").empty()) {
            m_Why = "pulseaudio is not installed";
            return;
        }
        const std::string out = run(std::string("pulseaudio -n --daemonize=yes --exit-idle-time=-1 --system=false "
                                                "--disable-shm=yes -L module-native-protocol-unix "
                                                "-L 'module-null-sink sink_name=") +
                                    m_Sink + " rate=44100 channels=2'");
        m_PidFile = runtime + "/pulse/pid";
        if (!waitFor([&] { return readPid() > 0 && access((runtime + "/pulse/native").c_str(), F_OK) == 0; }, 400)) {
            m_Why = "pulseaudio did not start: " + out;
            return;
        }
        m_Pid = readPid();
    }
    ~PrivatePulseServer() {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            waitFor([&] { return kill(m_Pid, 0) != 0; }, 1000);
        }
        if (!m_Root.empty()) run("rm -rf '" + m_Root + "'");
    }
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    bool running() const { return m_Pid > 0; }
    const std::string& why() const { return m_Why; }
    const std::string& sink() const { return m_Sink; }

    // Another null sink; answers the module index, -1 when it failed. The
    // description may hold any text (it is passed as one argument).
    int loadNullSink(const std::string& name, const std::string& description = std::string()) {
        std::string command = "pactl load-module module-null-sink sink_name=" + name;
        // The module's argument quotes the property list, which quotes the
        // description: sink_properties="device.description='...'".
        if (!description.empty())
            command += " " + shellQuoted("sink_properties=\"device.description=" + quoted(description) + "\"");
        const std::string out = run(command);
        char* end = nullptr;
        const long index = strtol(out.c_str(), &end, 10);
        return end != out.c_str() ? int(index) : -1;
    }
    void unloadModule(int index) { run("pactl unload-module " + std::to_string(index)); }

    // A shell command's standard output and error.
    static std::string run(const std::string& command) {
        std::string output;
        if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof(buffer), p)) output += buffer;
            pclose(p);
        }
        return output;
    }

private:
    template <typename F>
    static bool waitFor(F condition, int tries) {
        for (int i = 0; i < tries; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }
    // One word for the shell.
    static std::string shellQuoted(const std::string& text) {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
    // A value PulseAudio's property parser takes as one (in single quotes,
    // quotes and backslashes escaped).
    static std::string quoted(const std::string& text) {
        std::string out = "'";
        for (char c : text) {
            if (c == '\'' || c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "'";
    }
    pid_t readPid() {
        std::ifstream in(m_PidFile);
        long pid = 0;
        in >> pid;
        return pid_t(pid);
    }
    std::string m_Sink, m_Root, m_PidFile, m_Why;
    pid_t m_Pid = 0;
};
