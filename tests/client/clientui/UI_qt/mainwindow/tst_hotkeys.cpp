// Hotkey dispatch: which view an action of the hotkey thread runs on, once
// per pass or on every tab that binds it, and the small per-type rules
// (tab and channel wrap, profile toggles, plug-in command lines).

#include <QtTest>

#include "shell/action.h"
#include "shell/hotkeydispatch.h"

namespace {

// Sends actions through the real dispatcher into a fake window and compares the list of places
// where they ran. The fake answers the dispatcher's questions from plain view records, which point
// at actions owned by the test, so those actions must stay alive and in place while the dispatcher
// is used. A pass is a series of processAction() calls whose first one carries the flag true; the
// dispatcher remembers across calls what already ran in that pass. The later tests call the free
// helper functions directly, with no host at all.
struct FakeView {
    QList<const Action*> hotkeys;
    QString captureProfile;
    int transmitMode = 2;
};

// The window as the dispatch sees it: views in registry order, the current
// tab, and a record of where each action ran.
class FakeHost : public HotkeyDispatchHost {
public:
    // A view's number is its index here, so the order of the list is the tab order that results
    // such as "view0" refer to.
    QList<FakeView> views;
    int current = 0;
    bool isDestroying = false;
    QStringList runs;  // "view<N>" or "current"

    int viewCount() const override { return views.size(); }
    // The pointer passed in may be stale, so it is only compared as an address and never
    // dereferenced; the serial is read from the action the view holds. Both must match, because a
    // new action can reuse an old address.
    bool viewHoldsAction(int view, const void* action, std::uint64_t serial) const override {
        for (const Action* held : views.at(view).hotkeys)
            if (held == action && held->serial() == serial) return true;
        return false;
    }
    // Unlike viewHoldsAction(), this dereferences the pointer and is therefore valid only for an
    // action that is still alive.
    HotkeyActionFields actionFields(const void* action) const override {
        const Action* a = static_cast<const Action*>(action);
        HotkeyActionFields f;
        f.type = a->getType();
        f.mode = a->getValue(QStringLiteral("Mode")).toString();
        f.target = a->getValue(QStringLiteral("Target")).toString();
        f.autoFlag = a->getValue(QStringLiteral("Auto")).toBool();
        f.profile = a->getValue(QStringLiteral("Profile")).toString();
        return f;
    }
    QString captureProfile(int view) const override { return views.at(view).captureProfile; }
    int transmitMode(int view) const override { return views.at(view).transmitMode; }
    // Records the place and ignores the action: the tests check where something ran and how often,
    // not what it did.
    void runOnView(const void*, int view) override { runs.append(QStringLiteral("view%1").arg(view)); }
    void runOnCurrentTab(const void*) override { runs.append(QStringLiteral("current")); }
    bool destroying() const override { return isDestroying; }
};

// The mode is set first, so a "Mode" entry in more would replace it.
Action makeAction(int type, const QString& mode, const QHash<QString, QVariant>& more = {}) {
    Action a(type);
    a.setValue(QStringLiteral("Mode"), mode);
    for (auto it = more.cbegin(); it != more.cend(); ++it) a.setValue(it.key(), it.value());
    return a;
}

}  // namespace

// Holds no state of its own. Each dispatch test builds a fresh host and dispatcher, since what a
// dispatcher remembers of a pass would otherwise leak into the next test.
class HotkeysTest : public QObject {
    Q_OBJECT

private slots:
    // Each tab binds its own copy of the same key; the pass emits them in
    // tab order, the first marked as first of the pass.
    void routing_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("autoFlag");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("captureProfiles");
        QTest::addColumn<QList<int>>("transmitModes");
        QTest::addColumn<QStringList>("runs");

        // The usual setup of two tabs with equal capture profiles and transmit modes, so that only
        // the action's type, mode and target decide between once and on every tab.
        const QStringList two{QStringLiteral("Default"), QStringLiteral("Default")};
        const QList<int> ptt{2, 2};
        QTest::newRow("push-to-talk in two tabs runs in both")
            << 320 << "Activate" << "Default" << false << "" << two << ptt << QStringList{"view0", "view1"};
        QTest::newRow("disconnect current in two tabs runs once")
            << 32 << "Current Server" << "" << false << "" << two << ptt << QStringList{"current"};
        // The names are separated by a backslash and a comma together, doubled here only for the
        // C++ literal. Names must match as a whole: "Default2" is not taken for "Default", and a
        // view without a profile matches nothing.
        QTest::newRow("profile list: Music yes, Default2 no, none no")
            << 320 << "Activate" << "Default\\,Music" << false << ""
            << QStringList{"Music", "Default2", ""} << QList<int>{2, 2, 2} << QStringList{"view0"};
        QTest::newRow("All matches any named profile, not none")
            << 320 << "Activate" << "All" << false << ""
            << QStringList{"Music", "", "Default2"} << QList<int>{2, 2, 2} << QStringList{"view0", "view2"};
        QTest::newRow("profile names compare case-sensitively")
            << 320 << "Activate" << "music" << false << "" << QStringList{"Music"} << QList<int>{2} << QStringList{};
        // The three views differ only in transmit mode, 0, 1 and 2. With the auto flag set just
        // the one with mode 2 runs, hence "view2" alone.
        QTest::newRow("auto push-to-talk skips voice activation and continuous")
            << 320 << "Activate" << "Default" << true << ""
            << QStringList{"Default", "Default", "Default"} << QList<int>{0, 1, 2} << QStringList{"view2"};
        // Both tabs bind the action, but only the second has the capture profile it names, so the
        // first call of the pass runs nothing and the second still must.
        QTest::newRow("whisper filtered by capture profile")
            << 384 << "Activate" << "Music" << false << "" << QStringList{"Default", "Music"} << ptt
            << QStringList{"view1"};
        QTest::newRow("block whispers once on the current tab")
            << 384 << "ToggleBlock" << "" << false << "" << two << ptt << QStringList{"current"};
        QTest::newRow("connect on current tab once")
            << 16 << "Server (current tab)" << "" << false << "" << two << ptt << QStringList{"current"};
        // The owner is the view holding the action. The first call of the pass comes from view 0's
        // copy, and view 1's copy is then swallowed.
        QTest::newRow("connect in new tab once, on the owner")
            << 16 << "Server (new tab)" << "" << false << "" << two << ptt << QStringList{"view0"};
        QTest::newRow("select server tab once, on the owner")
            << 352 << "Next Server" << "" << false << "" << two << ptt << QStringList{"view0"};
        QTest::newRow("plug-ins once on the current tab")
            << 496 << "Toggle" << "" << false << "" << two << ptt << QStringList{"current"};
        QTest::newRow("3D sound once") << 592 << "Toggle" << "" << false << "" << two << ptt << QStringList{"current"};
        QTest::newRow("talk power once")
            << 432 << "RequestTalkPower" << "" << false << "" << two << ptt << QStringList{"current"};
        QTest::newRow("skin reload once")
            << 528 << "SkinReload" << "" << false << "" << two << ptt << QStringList{"current"};
        QTest::newRow("last visited channel once")
            << 336 << "Last Visited Channel" << "" << false << "" << two << ptt << QStringList{"current"};
        // Same type as the row above; the mode alone moves it from once on the current tab to
        // every tab that binds it.
        QTest::newRow("next channel on every owner")
            << 336 << "Next Channel" << "" << false << "" << two << ptt << QStringList{"view0", "view1"};
        QTest::newRow("mute on every owner") << 48 << "Toggle" << "" << false << "" << two << ptt
                                             << QStringList{"view0", "view1"};
        // The same action as in the row above, except for its target, which overrides the rule of
        // running on every owner.
        QTest::newRow("target Current: once on the current tab")
            << 48 << "Toggle" << "" << false << "Current" << two << ptt << QStringList{"current"};
        QTest::newRow("master volume once on the current tab")
            << 480 << "Increase" << "" << false << "" << two << ptt << QStringList{"current"};
        QTest::newRow("sound mute toggled once")
            << 368 << "Toggle" << "" << false << "" << two << ptt << QStringList{"current"};
        // Setting differs from toggling within one type: "Activate" runs on both owners, where
        // "Toggle" above runs once.
        QTest::newRow("sound pack set on every owner")
            << 368 << "Activate" << "" << false << "" << two << ptt << QStringList{"view0", "view1"};
        QTest::newRow("none action runs nowhere") << 0 << "" << "" << false << "" << two << ptt << QStringList{};
    }
    void routing() {
        QFETCH(int, type);
        QFETCH(QString, mode);
        QFETCH(QString, profile);
        QFETCH(bool, autoFlag);
        QFETCH(QString, target);
        QFETCH(QStringList, captureProfiles);
        QFETCH(QList<int>, transmitModes);
        QFETCH(QStringList, runs);

        // The list is filled completely before any address is taken from it, because an append may
        // move the elements and leave the views with dangling pointers.
        QList<Action> actions;
        for (int i = 0; i < captureProfiles.size(); ++i) {
            QHash<QString, QVariant> more{{QStringLiteral("Auto"), autoFlag}};
            // An empty column leaves the key out altogether instead of storing an empty string, so
            // these rows also cover actions that lack the value.
            if (!profile.isEmpty()) more.insert(QStringLiteral("Profile"), profile);
            if (!target.isEmpty()) more.insert(QStringLiteral("Target"), target);
            actions.append(makeAction(type, mode, more));
        }
        FakeHost host;
        for (int i = 0; i < captureProfiles.size(); ++i)
            host.views.append(FakeView{{&actions[i]}, captureProfiles.at(i), transmitModes.at(i)});
        HotkeyDispatcher dispatcher(host);
        // Delivers one pass: view i's own copy at step i, with only the first call marked as
        // first. The serial is read from the stored element, the same object the view points to.
        for (int i = 0; i < actions.size(); ++i)
            dispatcher.processAction(&actions[i], actions[i].serial(), i == 0);
        QCOMPARE(host.runs, runs);
    }

    // One dispatcher sees two passes. In each, a runs on the current tab and b is swallowed,
    // giving two entries in all; if the flag true did not start a new pass, the second round would
    // add nothing.
    void nextPassRunsAgain() {
        Action a = makeAction(32, QStringLiteral("Current Server"));
        Action b = makeAction(32, QStringLiteral("Current Server"));
        FakeHost host;
        host.views = {FakeView{{&a}, {}, 2}, FakeView{{&b}, {}, 2}};
        HotkeyDispatcher dispatcher(host);
        for (int pass = 0; pass < 2; ++pass) {
            dispatcher.processAction(&a, a.serial(), true);
            dispatcher.processAction(&b, b.serial(), false);
        }
        QCOMPARE(host.runs, (QStringList{"current", "current"}));
    }

    // A reloaded hotkey profile freed the action and a new one took its
    // place: the late event carries the old serial and does nothing.
    void staleActionIsDropped() {
        // Raw storage makes the reuse of the address certain, which two heap allocations could not
        // promise. It needs the alignment of Action for placement new.
        alignas(Action) unsigned char storage[sizeof(Action)];
        Action* old = new (storage) Action(makeAction(48, QStringLiteral("Toggle")));
        // Has to be read before the destructor runs; afterwards the object no longer exists.
        const std::uint64_t oldSerial = old->serial();
        old->~Action();
        // The reload's new action lands on the freed address.
        Action* reused = new (storage) Action(makeAction(48, QStringLiteral("Toggle")));
        // Secures the premise: with equal addresses, the serial is the only thing that tells the
        // two actions apart.
        QCOMPARE(static_cast<void*>(reused), static_cast<void*>(storage));
        FakeHost host;
        host.views = {FakeView{{reused}, {}, 2}};
        HotkeyDispatcher dispatcher(host);
        dispatcher.processAction(storage, oldSerial, true);
        QVERIFY(host.runs.isEmpty());
        // An action no view holds is dropped too.
        Action loose = makeAction(48, QStringLiteral("Toggle"));
        // This action is alive and its serial is right, but no view lists it, so being valid is
        // not enough to run.
        dispatcher.processAction(&loose, loose.serial(), true);
        QVERIFY(host.runs.isEmpty());
        // The counter-check: the same address with the current serial does run, so the silence
        // before came from the serial and not from the setup.
        dispatcher.processAction(reused, reused->serial(), true);
        QCOMPARE(host.runs, QStringList{"view0"});
        // Placement new leaves destruction to the test; the storage array would not do it.
        reused->~Action();
    }

    // The view holds the action and the serial matches, so the destroying flag alone must stop it.
    void destroyingWindowRunsNothing() {
        Action a = makeAction(48, QStringLiteral("Toggle"));
        FakeHost host;
        host.views = {FakeView{{&a}, {}, 2}};
        host.isDestroying = true;
        HotkeyDispatcher dispatcher(host);
        dispatcher.processAction(&a, a.serial(), true);
        QVERIFY(host.runs.isEmpty());
    }

    // The arguments are the current index and the number of tabs, so 2 of 3 is the last tab and
    // its successor is 0.
    void tabWrap() {
        QCOMPARE(nextServerTab(2, 3), 0);
        QCOMPARE(nextServerTab(0, 3), 1);
        QCOMPARE(previousServerTab(0, 3), 2);
        // With -1, no current tab, the step back still goes to the last tab. Plain wrapping, (-1 -
        // 1 + 3) % 3, would give 1 instead of 2.
        QCOMPARE(previousServerTab(-1, 3), 2);
        QCOMPARE(previousServerTab(2, 3), 1);
        // Strict server cycles through the tabs of one bookmark.
        QCOMPARE(strictServerTab({1, 3, 4}, 3), 4);
        // The first argument lists tab indexes, not positions: from tab 4, the last of the list,
        // it returns to tab 1.
        QCOMPARE(strictServerTab({1, 3, 4}, 4), 1);
        // A current tab outside the list starts the cycle at its first entry.
        QCOMPARE(strictServerTab({1, 3, 4}, 0), 1);
        // -1 means that there is nothing to switch to, either because the only listed tab is
        // already current or because the list is empty.
        QCOMPARE(strictServerTab({2}, 2), -1);
        QCOMPARE(strictServerTab({}, 2), -1);
    }

    void channelWalk_data() {
        QTest::addColumn<QList<quint64>>("channels");
        QTest::addColumn<quint64>("own");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QList<quint64>>("ineligible");
        QTest::addColumn<quint64>("target");
        const QList<quint64> level{10, 11, 12};
        QTest::newRow("next sibling") << level << quint64(10) << false << QList<quint64>{} << quint64(11);
        QTest::newRow("last sibling wraps to first") << level << quint64(12) << false << QList<quint64>{}
                                                     << quint64(10);
        QTest::newRow("previous from first wraps to last") << level << quint64(10) << true << QList<quint64>{}
                                                           << quint64(12);
        QTest::newRow("ineligible skipped") << level << quint64(10) << false << QList<quint64>{11} << quint64(12);
        // With no eligible channel left, the result is still a channel, 10, although the predicate
        // refuses it. Zero is kept for the case below, where there is no other channel at all.
        QTest::newRow("all others ineligible: fallback") << level << quint64(11) << false << QList<quint64>{10, 12}
                                                         << quint64(10);
        QTest::newRow("alone: no move") << QList<quint64>{10} << quint64(10) << false << QList<quint64>{}
                                        << quint64(0);
    }
    void channelWalk() {
        QFETCH(QList<quint64>, channels);
        QFETCH(quint64, own);
        QFETCH(bool, backwards);
        QFETCH(QList<quint64>, ineligible);
        QFETCH(quint64, target);
        // std::uint64_t and quint64 can be distinct types of equal size, so the list is rebuilt
        // element by element rather than passed on.
        QList<std::uint64_t> list(channels.cbegin(), channels.cend());
        QCOMPARE(quint64(channelSwitchTarget(list, own, backwards,
                                             [&](std::uint64_t c) { return !ineligible.contains(quint64(c)); })),
                 target);
    }

    // "Toggle Capture Profile" with P current and Q previous switches to Q;
    // pressed again (now Q current, P previous) back to P.
    void captureToggle() {
        // The arguments are the mode, the profile named by the hotkey, the current one and the
        // previous one. The result distinguishes nullopt, which leaves everything as it is, from
        // an empty string, which is a switch to no profile.
        QCOMPARE(profileSwitch("Toggle", "P", "P", "Q"), std::optional<QString>(QStringLiteral("Q")));
        QCOMPARE(profileSwitch("Toggle", "P", "Q", "P"), std::optional<QString>(QStringLiteral("P")));
        // The previous profile is P as well, so there is nothing to go back to and the toggle
        // switches P off.
        QCOMPARE(profileSwitch("Toggle", "P", "P", "P"), std::optional<QString>(QString()));
        // P is already current, so activating it again changes nothing.
        QCOMPARE(profileSwitch("Activate", "P", "P", "Q"), std::nullopt);
        QCOMPARE(profileSwitch("Activate", "P", "K", "Q"), std::optional<QString>(QStringLiteral("P")));
        // Deactivating does not go back to the previous profile Q as the toggle does; it ends with
        // none.
        QCOMPARE(profileSwitch("Deactivate", "P", "P", "Q"), std::optional<QString>(QString()));
        // Only the current profile can be switched off: K is current, so a request to deactivate P
        // leaves it alone.
        QCOMPARE(profileSwitch("Deactivate", "P", "K", "Q"), std::nullopt);
        QCOMPARE(profileSwitch("Other", "P", "K", "Q"), std::nullopt);
    }

    void disconnectAllMarksClosing() {
        // One tab stays open; of three each closes after its disconnection.
        QVERIFY(!closeAfterDisconnect(1));
        QVERIFY(closeAfterDisconnect(3));
    }

    void channelPathAndCommands() {
        // A slash after a backslash belongs to the channel name and loses its backslash, so the
        // path has three parts and not four.
        QCOMPARE(splitChannelPath(QStringLiteral("Lobby/AC\\/DC/Sub")),
                 (QStringList{"Lobby", "AC/DC", "Sub"}));
        QCOMPARE(splitChannelPath(QStringLiteral("Top")), QStringList{"Top"});
        // Each semicolon separates, so two in a row leave an empty command between them. Blanks
        // around a command are trimmed, and the no-break space inside the last one becomes a plain
        // blank.
        QCOMPARE(pluginHotkeyCommands(QStringLiteral(" /a x ;;/b\u00A0y")),
                 (QStringList{"/a x", "", "/b y"}));
        // Two separators in a row keep an empty name between them, so the position of the later
        // names is preserved.
        QCOMPARE(splitHotkeyProfiles(QStringLiteral("A\\,\\,B")), (QStringList{"A", "", "B"}));
    }
};

QTEST_GUILESS_MAIN(HotkeysTest)
#include "tst_hotkeys.moc"
