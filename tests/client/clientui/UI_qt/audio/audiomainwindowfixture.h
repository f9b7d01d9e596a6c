#pragma once
// The start the audio tests in the real main window share: the program's
// services (the audio ones included) installed, the window shown, and two
// identities, Alice and Bob, each logged in to one loopback server in a tab
// of its own, both in the default channel. With `sharedPlayback` set both
// tabs play through that one stored playback profile (the file backend,
// output discarded until a test opens its own file).

#include <QPointer>
#include <QtTest>

#include <functional>
#include <memory>

#include "mainwindowsession.h"
#include "foundation/settings/settingsdatabase.h"
#include "program/install.h"

namespace audiomainwindow {

using namespace mainwindowsession;

class TwoTabs {
public:
    Session session;
    QPointer<ServerView> alice;
    QPointer<ServerView> bob;
    // Set before start(): the playback profile both tabs use.
    QString sharedPlayback;

    // `afterInstall` runs once the audio services are in their seams and
    // before the window is built: the test replaces the seams it watches
    // there. Fails the running test on a broken start.
    void start(const std::function<void()>& afterInstall = {}) {
        QVERIFY(session.install());
        program::installAudio();
        if (afterInstall) afterInstall();
        QVERIFY(session.makeWindow());
        QStringList identities;
        storeIdentities({{QStringLiteral("Alice"), QStringLiteral("Alice")}, {QStringLiteral("Bob"), QStringLiteral("Bob")}},
                        &identities);
        if (QTest::currentTestFailed()) return;
        if (!sharedPlayback.isEmpty())
            SettingsDatabase::instance()->setValue(QStringLiteral("Profiles"), QStringLiteral("Playback/") + sharedPlayback,
                                                   QStringLiteral("Mode=file\nDevice=play\nVolumeModifier=0"));
        session.startServer(session.serverConfig());
        alice = session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
        QVERIFY(alice);
        bob = session.connectTab(QStringLiteral("Bob"), QStringLiteral("Bob"));
        QVERIFY(bob);
        if (!sharedPlayback.isEmpty()) {
            for (ServerView* view : {alice.data(), bob.data()}) {
                view->setPlaybackProfile(sharedPlayback);
                QCOMPARE(view->getPlaybackProfileName(), sharedPlayback);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(alice->treeModel()->getClientItem(bob->getClientID()) != nullptr, kWaitMs);
        QCOMPARE(bob->getCurrentChannelID(), alice->getCurrentChannelID());
    }
};

}  // namespace audiomainwindow
