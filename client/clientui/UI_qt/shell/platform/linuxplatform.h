#pragma once
// The Linux answers of PlatformHelpers. The files it reads are given to the
// constructor, so tests can point it at a folder of their own.

#include "shell/platform/platformhelpers.h"

class LinuxPlatform : public PlatformHelpers {
public:
    struct Sources {
        QString networkClassFolder = QStringLiteral("/sys/class/net");
        QString machineIdFile = QStringLiteral("/etc/machine-id");
        QString processStatusFile = QStringLiteral("/proc/self/status");
    };

    LinuxPlatform();
    explicit LinuxPlatform(Sources sources);

    bool hasSSE() const override;
    void getHardwareIdParts(QByteArray& adapterAddress, QByteArray& productId) const override;
    bool isForegroundWindowFullscreen() const override;
    void bringWindowToFront(QWidget* window, bool stayOnTop, TrayHost* host) override;
    QIcon fileTypeIcon(const QString& suffix) const override;
    std::optional<quint64> residentMemoryBytes() const override;

    // The adapter part alone: empty when no adapter qualifies, nothing
    // when the folder cannot be read.
    std::optional<QByteArray> adapterAddress() const;

private:
    Sources m_sources;
};
