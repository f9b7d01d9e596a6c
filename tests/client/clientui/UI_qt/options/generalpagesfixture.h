/*
 * Puts doubles into the shared MainWindowSeams first and only then builds a MainWindow on them.
 * When the window asks for its server view manager, the fixture hands out a DesignTabs and keeps a
 * pointer to it, through which a test reads back what reached the tab. Since the seams are shared,
 * only one fixture should live at a time.
 */
#pragma once
// The real main window with doubles at its seams, for the Application and
// Design pages: one server tab that records the design switches it is
// given, and a tab manager that records the tree rebuilds.

#include <QList>
#include <QPointer>

#include "mainwindowdoubles.h"
#include "options/optionsdialogbuilder.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"

namespace opttest {

class DesignView : public StandInServerView {
    Q_OBJECT

public:
    using StandInServerView::StandInServerView;
    void setAnimateAvatars(bool on) override { avatars = on; }
    void setAnimateImages(bool on) override { images = on; }
    void setAwayMessageBesideNickName(bool on) override { awayText = on; }
    // The switches are int, not bool, so that -1 can mean "never set", apart from 0 for off and 1
    // for on.
    int avatars = -1;
    int images = -1;
    int awayText = -1;
};

class DesignTabs : public StandInServerViewManager {
    Q_OBJECT

public:
    explicit DesignTabs(QWidget* parent) : StandInServerViewManager(parent) {
        // Empties what the base class set up, so that the DesignView added next sits at index 0,
        // where view() casts without checking.
        StandInServerViewManager::removeAllServerViews();
        addTab(new DesignView(this), QStringLiteral("tab"));
    }
    DesignView* view() const { return static_cast<DesignView*>(widget(0)); }
    void setSortClientsAfterChannels(bool after) override { sorts << after; }
    // Grows with each call, so a test sees repeated rebuilds and their order, not just the last
    // value.
    QList<bool> sorts;
};

class WindowFixture {
public:
    WindowFixture() {
        MainWindowSeams& seams = MainWindowSeams::current();
        // Back to the defaults first, so no double of an earlier test lingers in a seam not set
        // below.
        seams = MainWindowSeams();
        seams.evtConverter = std::make_shared<TestEvtConverter>(&m_journal);
        seams.keyBindings = std::make_shared<TestKeyBindings>(&m_journal);
        seams.plugins = std::make_shared<TestPlugins>(&m_journal);
        seams.bookmarks = std::make_shared<TestBookmarks>();
        seams.identities = std::make_shared<TestIdentities>();
        seams.profiles = std::make_shared<TestProfiles>();
        seams.warningBox = [](QWidget*, const QString&) {};
        seams.options = std::make_shared<OptionsDialogBuilder>();
        // The parameter hides the member of the same name, which is still null while the window is
        // being constructed.
        seams.makeServerViewManager = [this](QWidget* window) -> ServerViewManager* {
            tabs = new DesignTabs(window);
            return tabs;
        };
        MainWindow::setNoGeometry(true);
        window = new MainWindow;
    }
    ~WindowFixture() {
        // The window goes first, then the objects waiting in deleteLater, and only then the seams
        // they may still use. m_journal outlives this body, so the doubles' pointers to it stay
        // valid until the seams let go. A window the test already deleted is null here, which
        // delete accepts.
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowSeams::current() = MainWindowSeams();
    }
    QPointer<MainWindow> window;
    DesignTabs* tabs = nullptr;

private:
    Journal m_journal;
};

}  // namespace opttest
