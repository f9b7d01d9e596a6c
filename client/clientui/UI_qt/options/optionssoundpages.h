#pragma once
// How the Playback and Capture pages of the sound setup reach the options
// window: the sound setup is built after the options, so the builder asks
// this hook for the two pages and the page change asks it for what it does
// to them. The stand-in builds no pages, so the window has no such rows.
// The sound setup installs its own (program/install_soundsetup.cpp). UI
// thread.

#include <QString>

#include <memory>

class AbstractOptionsPage;
class MainWindow;
class QWidget;

class OptionsSoundPages {
public:
    virtual ~OptionsSoundPages() = default;

    // The pages, built with `dialog` as parent, their outgoing signals
    // already connected to `window`'s services (the server tabs' profile
    // slots, the master volume, the notifications). Null: no row.
    virtual AbstractOptionsPage* createPlaybackPage(QWidget* /*dialog*/, MainWindow* /*window*/) { return nullptr; }
    virtual AbstractOptionsPage* createCapturePage(QWidget* /*dialog*/, MainWindow* /*window*/) { return nullptr; }

    // Before the Capture page is left: false keeps the dialog on it (a
    // running voice test that the user keeps; the question is asked only
    // while one runs, and an allowed leave stops it). `force` stops
    // without asking.
    virtual bool confirmStopVoiceTest(AbstractOptionsPage* /*capturePage*/, bool /*force*/) { return true; }
    // Before the Playback page is left.
    virtual void stopTestSound(AbstractOptionsPage* /*playbackPage*/) {}
    // Selects a profile on either sound page.
    virtual void setCurrentProfile(AbstractOptionsPage* /*page*/, const QString& /*profile*/) {}

    // The installed hook (the stand-in until one is installed); installing
    // null puts the stand-in back.
    static OptionsSoundPages& current();
    static void setCurrent(std::shared_ptr<OptionsSoundPages> hook);
};
