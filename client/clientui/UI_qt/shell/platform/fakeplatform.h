#pragma once
// PlatformHelpers for tests: every answer is a member the test sets, and
// the calls that act on windows are only counted.

#include "shell/platform/platformhelpers.h"

class FakePlatform : public PlatformHelpers {
public:
    bool sse = true;
    QByteArray adapter = "0A1B2C3D4E5F";
    QByteArray product = "product";
    bool fullscreen = false;
    QIcon icon;
    std::optional<quint64> residentBytes = 1024 * 1024;
    int bringToFrontCalls = 0;
    bool lastStayOnTop = false;

    bool hasSSE() const override { return sse; }
    void getHardwareIdParts(QByteArray& a, QByteArray& p) const override {
        a = adapter;
        p = product;
    }
    bool isForegroundWindowFullscreen() const override { return fullscreen; }
    void bringWindowToFront(QWidget*, bool stayOnTop, TrayHost*) override {
        ++bringToFrontCalls;
        lastStayOnTop = stayOnTop;
    }
    QIcon fileTypeIcon(const QString&) const override { return icon; }
    std::optional<quint64> residentMemoryBytes() const override { return residentBytes; }
};
