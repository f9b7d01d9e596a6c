#pragma once
// Tells the input backend that the device list changed, at most once every
// two seconds: plugging one pad brings several device events at once. A
// change inside the quiet time is not lost: one more rescan follows when
// it ends, so a node that appeared after the first rescan is found.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class DeviceChangeSource;

class DeviceChangeNotifier : public QObject {
    Q_OBJECT

public:
    // The quiet time after a rescan.
    static constexpr std::int64_t kRescanThrottleMs = 2000;
    // Monotonic milliseconds.
    using Clock = std::function<std::int64_t()>;

    DeviceChangeNotifier(std::unique_ptr<DeviceChangeSource> source, std::function<void()> rescan,
                         Clock clock = steadyClock(), QObject* parent = nullptr);
    ~DeviceChangeNotifier() override;

    // Starts the source; false with the reason when it cannot watch.
    bool start(QString* reason);
    // One device change reported by the source.
    void onDeviceChange();
    bool rescanPending() const { return m_trailing.isActive(); }

    static Clock steadyClock();

private:
    void rescanNow();

    std::unique_ptr<DeviceChangeSource> m_source;
    std::function<void()> m_rescan;
    Clock m_clock;
    std::int64_t m_quietUntil = 0;
    bool m_everRescanned = false;
    QTimer m_trailing;
};
