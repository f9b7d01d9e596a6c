#pragma once
// What one process of the idle-cost bench costs over a window: CPU seconds of
// all its threads (utime + stime of /proc/self/stat, which also keeps the
// time of threads that ended), context switches (voluntary + involuntary,
// summed over /proc/self/task/*/status) and its resident memory. Each case
// runs in a process of its own and prints one result line the parent reads:
//   idle-result <window s> <CPU s> <switches> <VmRSS kB> <threads>
// and one line per thread that switched, busiest first:
//   idle-thread <switches> <name> <id>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace idlemeasure {

struct ThreadSwitches {
    std::string name;
    long long switches = 0;
};

// Thread id -> name and switches so far.
inline std::map<std::string, ThreadSwitches> switchesByThread() {
    std::map<std::string, ThreadSwitches> out;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return out;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        if (!status) continue;
        ThreadSwitches thread;
        std::string line;
        while (std::getline(status, line)) {
            const auto value = [&] { return line.substr(line.find(':') + 1); };
            if (line.rfind("Name:", 0) == 0) {
                thread.name = value();
                thread.name.erase(0, thread.name.find_first_not_of(" \t"));
            } else if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                       line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                thread.switches += std::atoll(value().c_str());
            }
        }
        out[entry->d_name] = thread;
    }
    closedir(tasks);
    return out;
}

// utime + stime of the whole process, in seconds.
inline double cpuSeconds() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: count after its end.
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Field 3 (state) comes first; utime and stime are fields 14 and 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (number == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

inline long long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return 0;
}

class Window {
public:
    Window() : m_threads(switchesByThread()), m_cpu(cpuSeconds()), m_start(std::chrono::steady_clock::now()) {}

    // Ends the window and prints its result lines on standard output.
    void report() const {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        const double cpu = cpuSeconds() - m_cpu;
        const auto now = switchesByThread();
        long long total = 0;
        std::vector<std::pair<long long, std::string>> busiest;
        for (const auto& [id, thread] : now) {
            const auto before = m_threads.find(id);
            const long long switches = thread.switches - (before == m_threads.end() ? 0 : before->second.switches);
            total += switches;
            if (switches > 0) busiest.push_back({switches, thread.name + " " + id});
        }
        std::sort(busiest.begin(), busiest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::printf("idle-result %.3f %.6f %lld %lld %zu\n", seconds, cpu, total, residentKb(), now.size());
        for (const auto& [switches, thread] : busiest) std::printf("idle-thread %lld %s\n", switches, thread.c_str());
        std::fflush(stdout);
    }

private:
    std::map<std::string, ThreadSwitches> m_threads;
    double m_cpu;
    std::chrono::steady_clock::time_point m_start;
};

}  // namespace idlemeasure
