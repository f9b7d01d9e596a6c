#pragma once
// Where the news that an input device came or went comes from: on Linux a
// udev monitor, in tests a fake the test triggers.

#include <QString>

#include <functional>

class DeviceChangeSource {
public:
    virtual ~DeviceChangeSource() = default;
    // Starts watching. `changed` runs on the calling thread's event loop for
    // every input device added or removed. False, with the reason, when
    // nothing can be watched.
    virtual bool start(std::function<void()> changed, QString* reason) = 0;
};
