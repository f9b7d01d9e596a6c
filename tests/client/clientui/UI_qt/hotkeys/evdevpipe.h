#pragma once
// A pipe that carries evdev records, standing in for a joystick node.

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <utility>

class EvdevPipe {
public:
    EvdevPipe() {
        if (pipe2(m_fds, O_CLOEXEC) == 0) fcntl(m_fds[0], F_SETFL, O_NONBLOCK);
    }
    ~EvdevPipe() {
        closeWriter();
        if (m_fds[0] >= 0) close(m_fds[0]);
    }
    // The read end, handed over to a reader (which closes it).
    int takeReader() { return std::exchange(m_fds[0], -1); }
    void closeWriter() {
        if (m_fds[1] >= 0) close(m_fds[1]);
        m_fds[1] = -1;
    }
    void record(unsigned short type, unsigned short code, int value) {
        input_event ev;
        std::memset(&ev, 0, sizeof(ev));
        ev.type = type;
        ev.code = code;
        ev.value = value;
        (void)!write(m_fds[1], &ev, sizeof(ev));
    }
    // One frame: the button records, then SYN_REPORT.
    void frame(std::initializer_list<std::pair<unsigned short, int>> keys) {
        for (const auto& k : keys) record(EV_KEY, k.first, k.second);
        record(EV_SYN, SYN_REPORT, 0);
    }

private:
    int m_fds[2] = {-1, -1};
};
