#pragma once
// A main window that has closed already by the time start-up is done, so
// the start-up returns without entering the main loop.
#include <QWidget>

#include <memory>

#include "shell/vmxapplication.h"

class ClosedWindow : public MainWindowHost {
public:
    explicit ClosedWindow(QWidget* parent) : m_widget(std::make_unique<QWidget>(parent)) {}
    QWidget* widget() override { return m_widget.get(); }
    bool readyForRequests() const override { return true; }
    void connectWithInfo(const ConnectInfo&, bool) override {}
    void connectToBookmark(const QString&) override {}
    void bringToTop() override {}
    void quit() override {}
    bool hasClosed() const override { return true; }

private:
    std::unique_ptr<QWidget> m_widget;
};
