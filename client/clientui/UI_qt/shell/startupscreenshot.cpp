#include "shell/startupscreenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "foundation/uilog.h"

namespace {
// Time for the window manager-less X server to map and paint the window.
constexpr int kSettleMs = 1500;
}  // namespace

void scheduleStartupScreenshot(QWidget* window) {
    const QString path = qEnvironmentVariable("VMX_SCREENSHOT");
    if (path.isEmpty() || !window) return;
    QPointer<QWidget> guard(window);
    QTimer::singleShot(kSettleMs, window, [guard, path] {
        if (!guard) return;
        QScreen* screen = guard->screen() ? guard->screen() : QGuiApplication::primaryScreen();
        // The whole screen (the root window), so the grab shows what a user
        // would see; offscreen platforms grab nothing and the window draws
        // itself instead.
        QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
        if (shot.isNull()) shot = guard->grab();
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (shot.save(path, "PNG")) {
            std::printf("Screenshot: %s\n", QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData());
            std::fflush(stdout);
        } else {
            uilog::warning(QStringLiteral("Could not save the screenshot to ") + path);
        }
    });
}
