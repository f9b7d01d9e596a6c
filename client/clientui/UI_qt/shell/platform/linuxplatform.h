#pragma once
// The Linux answers of PlatformHelpers. The files it reads are given to the
// constructor, so tests can point it at a folder of their own.

#include <QHash>
#include <QString>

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
    // The theme icon names of each suffix's file type, looked up once: a
    // type without an icon is asked for again with every listed file of
    // that suffix, and matching a name against the type database is the
    // dear part of that. (Asked on the interface thread only.)
    struct TypeIconNames {
        QString icon;
        QString generic;
    };
    mutable QHash<QString, TypeIconNames> m_typeIconNames;
};
