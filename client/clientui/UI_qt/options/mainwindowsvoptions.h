#pragma once
// The server tabs' view of the options: the talking-while-muted warning
// follows the main window's switch as it is now (the Application page sets
// it on apply); without a window, the stored setting.

#include <functional>

#include "serverview/seams/svoptions.h"

class MainWindow;

class MainWindowSvOptions : public SvOptions {
public:
    explicit MainWindowSvOptions(std::function<MainWindow*()> window);
    bool warnWhenMuted() const override;

private:
    std::function<MainWindow*()> m_window;
};
