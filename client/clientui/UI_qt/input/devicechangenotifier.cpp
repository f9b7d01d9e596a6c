/*
 * Passes a device change on as a rescan at once when the quiet time is over, and otherwise leaves
 * it to a single-shot timer. Both ways end in rescanNow(), which opens the next quiet time.
 */
#include "input/devicechangenotifier.h"

#include <chrono>

#include "input/devicechangesource.h"

DeviceChangeNotifier::DeviceChangeNotifier(std::unique_ptr<DeviceChangeSource> source, std::function<void()> rescan,
                                           Clock clock, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_rescan(std::move(rescan)), m_clock(std::move(clock)) {
    m_trailing.setSingleShot(true);
    connect(&m_trailing, &QTimer::timeout, this, &DeviceChangeNotifier::rescanNow);
}

DeviceChangeNotifier::~DeviceChangeNotifier() = default;

DeviceChangeNotifier::Clock DeviceChangeNotifier::steadyClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

bool DeviceChangeNotifier::start(QString* reason) {
    if (!m_source) {
        if (reason) *reason = QStringLiteral("no device source");
        return false;
    }
    return m_source->start([this] { onDeviceChange(); }, reason);
}

void DeviceChangeNotifier::onDeviceChange() {
    const std::int64_t now = m_clock();
    if (!m_everRescanned || now >= m_quietUntil) {
        m_trailing.stop();
        rescanNow();
        return;
    }
    // A running timer is left alone, so later changes share its rescan: after a rescan at 1000 the
    // quiet time ends at 3000, a change at 1500 sets 1500 ms, and one at 2500 adds nothing.
    if (!m_trailing.isActive()) m_trailing.start(static_cast<int>(m_quietUntil - now));
}

void DeviceChangeNotifier::rescanNow() {
    m_everRescanned = true;
    m_quietUntil = m_clock() + kRescanThrottleMs;
    if (m_rescan) m_rescan();
}
