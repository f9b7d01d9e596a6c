/*
 * Asks the window getter anew on each call and falls back to the base class's answer without a
 * window.
 */
#include "options/mainwindowsvoptions.h"

#include "shell/mainwindow.h"

MainWindowSvOptions::MainWindowSvOptions(std::function<MainWindow*()> window) : m_window(std::move(window)) {}

bool MainWindowSvOptions::warnWhenMuted() const {
    MainWindow* window = m_window ? m_window() : nullptr;
    return window != nullptr ? window->warnWhenMuted() : SvOptions::warnWhenMuted();
}
