// The key-combination bit set and the key bindings manager, driven poll by
// poll through a scripted input backend.

#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "hotkeys/keybinding.h"
#include "hotkeys/keybindingsmanager.h"
#include "../admin/endingline.h"
#include "logcapture.h"
#include "scriptedinput.h"

namespace {

// Bindings and polled keys are matched as whole strings, so both sides must spell a key in the
// same way.
const QString Ctrl = "Keyboard162";
const QString X = "Keyboard88";
const QString A = "Keyboard65";
const QString B = "Keyboard66";

// One hotkey: its keys, press or release, and an action to recognise.
struct Hotkey {
    // Keys are numbered from 1 without gaps: {Ctrl, X} becomes KeyIdentifier1 and KeyIdentifier2.
    // An invalid discard leaves the value unset, which is how the "absent" case of
    // shouldDiscard_data comes about.
    Hotkey(const QStringList& keys, bool onRelease = false, const QVariant& discard = QVariant())
        : event(1), action(320) {
        for (int i = 0; i < keys.size(); ++i) event.setValue(QString("KeyIdentifier%1").arg(i + 1), keys.at(i));
        if (onRelease) event.setValue("Mode", "Up");
        else event.setValue("Mode", "Down");
        if (discard.isValid()) action.setValue("Discard", discard);
    }
    // bind hands out pointers to both members and the fired signal carries the action's pointer,
    // so a Hotkey has to stay alive and in place while it is bound and polled.
    Event event;
    Action action;
};

}  // namespace

// Each test sets hotkeys with bind and then calls step once per poll. The manager's thread is not
// started for these, so the polls run in the test's thread and their results are there when step
// returns.
class KeyBindingsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bitSetSizes_data();
    void bitSetSizes();
    void bindingBits();
    void indexGrowth();
    void identity();

    void comboEitherOrder();
    void noBindingHidesAnother();
    void releaseBindings();
    void pushToTalkPair();
    void twoReleasedInOnePoll();
    void unusedKeyChangesNothing();
    void rebindKeepsHeldKeys();
    void deviceButtonsStayApart();
    void pairWithoutAction();

    void captureWaitsForRelease();
    void captureRequestTwiceAndStop();
    void heldLongBoundary_data();
    void heldLongBoundary();
    void captureEndsOnHeldLongRelease();

    void shouldDiscard_data();
    void shouldDiscard();
    void noBackend();

private:
    using Fired = QList<QPair<Action*, bool>>;
    // Takes the complete set of keys held in this poll, not a change: a key that was in the last
    // call and is missing now counts as released. Returns what this one poll fired, in order, as
    // the action and the signal's flag.
    Fired step(const QStringList& down) {
        m_input->setDown(down);
        // A new spy for each call keeps firings of earlier polls out of the result.
        QSignalSpy spy(m_manager.get(), &KeyBindingsManager::doProcessAction);
        m_manager->poll();
        Fired out;
        for (const QList<QVariant>& args : spy) {
            auto* a = args.at(0).value<Action*>();
            // The signal carries the action's serial beside the pointer. A mismatch prints a
            // warning and does not fail the test by itself.
            if (a->serial() != args.at(1).value<quint64>()) qWarning("serial mismatch");
            out.append({a, args.at(2).toBool()});
        }
        return out;
    }
    // Replaces the whole set of bindings, in the order given. An empty list removes them all.
    void bind(const QList<Hotkey*>& hotkeys) {
        QList<KeyBindingsManager::Pair> pairs;
        for (Hotkey* h : hotkeys) pairs.append({&h->event, &h->action});
        m_manager->setKeyBindings(pairs);
    }

    // Kept so that step can script the held keys; init makes a new one together with each manager.
    ScriptedInput* m_input = nullptr;
    std::unique_ptr<KeyBindingsManager> m_manager;
};

// Runs before each test and each data row, so neither held keys nor a running capture carry over.
void KeyBindingsTest::init() {
    m_input = new ScriptedInput;
    m_manager = std::make_unique<KeyBindingsManager>(m_input, nullptr);
}

void KeyBindingsTest::cleanup() { m_manager.reset(); }

// A chunk holds 32 bits and the count is rounded up: 32 bits need one chunk, 33 need two, and 0
// bits need none.
void KeyBindingsTest::bitSetSizes_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("chunks");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("32") << 32 << 1;
    QTest::newRow("33") << 33 << 2;
    QTest::newRow("64") << 64 << 2;
}

void KeyBindingsTest::bitSetSizes() {
    QFETCH(int, bits);
    QFETCH(int, chunks);
    LogCapture log;
    KeyBinding::KeyIndex index;
    KeyBinding b(0, nullptr, nullptr, index);
    // Set before the resize to show that the bit does not survive it: all chunks read 0
    // afterwards, and nothing is logged.
    b.setBit(0);
    b.resize(bits);
    QCOMPARE(b.chunkCount(), chunks);
    for (int i = 0; i < chunks; ++i) QCOMPARE(b.chunk(i), 0);
    QVERIFY(log.lines().isEmpty());
}

void KeyBindingsTest::bindingBits() {
    KeyBinding::KeyIndex index;
    Event noKeys(1);
    KeyBinding empty(0, &noKeys, nullptr, index);
    // An event without keys takes no chunk at all.
    QCOMPARE(empty.chunkCount(), 0);
    Event gap(1);
    gap.setValue("KeyIdentifier1", A);
    gap.setValue("KeyIdentifier3", B);
    // Key numbers are read from 1 until the first one without a value. The gap at 2 ends the list,
    // so B at 3 is not read and the index holds A alone, as bit 0.
    gap.setValue("KeyIdentifier2", QVariant());
    KeyBinding g(1, &gap, nullptr, index);
    QCOMPARE(index.size(), 1);
    QCOMPARE(g.chunk(0), 1);
    Event twice(1);
    twice.setValue("KeyIdentifier1", B);
    twice.setValue("KeyIdentifier2", B);
    twice.setValue("KeyIdentifier3", "keyboard66");  // another key: case counts
    // The index is shared, so bits continue where the last binding stopped: B gets bit 1 and
    // "keyboard66" bit 2. B given twice sets the same bit twice, and the chunk is 0b110.
    KeyBinding t(2, &twice, nullptr, index);
    QCOMPARE(index.value(B), 1);
    QCOMPARE(index.value("keyboard66"), 2);
    QCOMPARE(t.chunk(0), 0b110);

    // The empty binding is a subset of every set; unknown keys fill nothing.
    QStringList unknown{"Keyboard1", "Keyboard2"};
    // This constructor takes the held keys and looks them up in the index. Binding g needs bit 0,
    // which is not set here.
    KeyBinding downUnknown(&unknown, &index);
    QVERIFY(empty.isSubsetOf(downUnknown));
    QVERIFY(!g.isSubsetOf(downUnknown));
    QCOMPARE(downUnknown.chunk(0), 0);
    QStringList some{B, "keyboard66", A, "Keyboard1"};
    // The known keys give 0b111, which covers both g with 0b001 and t with 0b110. The unknown key
    // beside them does no harm.
    KeyBinding down(&some, &index);
    QVERIFY(g.isSubsetOf(down));
    QVERIFY(t.isSubsetOf(down));
    QStringList onlyB{B};
    // Gives 0b010 alone; t also needs bit 2, so a part of a combination is not enough.
    KeyBinding downB(&onlyB, &index);
    QVERIFY(!t.isSubsetOf(downB));
}

// Bindings are sized by the index as it was when they were built, so older ones can have fewer
// chunks than the set of held keys. The comparison has to cope with that and log nothing.
void KeyBindingsTest::indexGrowth() {
    LogCapture log;
    KeyBinding::KeyIndex index;
    Event small(1);
    for (int i = 0; i < 3; ++i) small.setValue(QString("KeyIdentifier%1").arg(i + 1), QString("K%1").arg(i));
    KeyBinding early(0, &small, nullptr, index);
    QCOMPARE(early.chunkCount(), 1);
    // Fills the index up to 32 keys, so the next new key is the first that needs a second chunk.
    for (int i = 3; i < 32; ++i) index.insert(QString("K%1").arg(i), i);
    Event next(1);
    next.setValue("KeyIdentifier1", "K32");
    KeyBinding grown(1, &next, nullptr, index);
    QCOMPARE(index.value("K32"), 32);
    QCOMPARE(grown.chunkCount(), 2);
    // K32 has bit 32, which is bit 0 of chunk 1.
    QCOMPARE(grown.chunk(1), 1);
    for (int i = 33; i < 40; ++i) index.insert(QString("K%1").arg(i), i);
    QStringList keys{"K0", "K1", "K2", "K39"};
    // With 40 keys in the index this set has two chunks: bits 0 to 2 in the first, and K39 as bit
    // 7 of the second. It covers the one-chunk binding early, but not grown, which needs bit 0 of
    // chunk 1.
    KeyBinding down(&keys, &index);
    QVERIFY(early.isSubsetOf(down));
    QCOMPARE(down.chunkCount(), 2);
    QVERIFY(!grown.isSubsetOf(down));
    QVERIFY(log.lines().isEmpty());
}

// Equality and hash go by the number given first, not by the keys: the two bindings numbered 7
// have different keys and still count as one, while 7 and 8 share a key and stay apart.
void KeyBindingsTest::identity() {
    KeyBinding::KeyIndex index;
    Event a(1);
    a.setValue("KeyIdentifier1", A);
    Event b(1);
    b.setValue("KeyIdentifier1", B);
    QSet<KeyBinding> set;
    set.insert(KeyBinding(7, &a, nullptr, index));
    set.insert(KeyBinding(7, &b, nullptr, index));
    set.insert(KeyBinding(8, &b, nullptr, index));
    QCOMPARE(set.size(), 2);
}

void KeyBindingsTest::comboEitherOrder() {
    Hotkey ctrlX({Ctrl, X});
    bind({&ctrlX});
    QVERIFY(step({Ctrl}).isEmpty());
    QVERIFY(step({Ctrl, X}) == Fired({{&ctrlX.action, true}}));
    // A combination fires on the poll that completes it and does not repeat while it is held.
    QVERIFY(step({Ctrl, X}).isEmpty());
    QVERIFY(step({Ctrl}).isEmpty());
    // Pressing X again is enough; Ctrl need not be released in between.
    QVERIFY(step({Ctrl, X}) == Fired({{&ctrlX.action, true}}));
    QVERIFY(step({}).isEmpty());
    QVERIFY(step({X}).isEmpty());
    QVERIFY(step({X, Ctrl}) == Fired({{&ctrlX.action, true}}));
}

void KeyBindingsTest::noBindingHidesAnother() {
    Hotkey x({X});
    Hotkey ctrlX({Ctrl, X});
    bind({&x, &ctrlX});
    QVERIFY(step({X}) == Fired({{&x.action, true}}));
    QVERIFY(step({}).isEmpty());
    // Ctrl goes down first so that the next poll adds X alone, the one key that completes both
    // bindings.
    QVERIFY(step({Ctrl}).isEmpty());
    const Fired both = step({Ctrl, X});
    QCOMPARE(both.size(), 2);
    // The flag is true for the first action of a poll and false for those after it. Which of the
    // two comes first is left open, so the actions are compared as a set.
    QVERIFY(both.at(0).second);
    QVERIFY(!both.at(1).second);
    QCOMPARE(QSet<Action*>({both.at(0).first, both.at(1).first}), QSet<Action*>({&x.action, &ctrlX.action}));
}

// A release binding fires when one of its keys goes up while all of its keys were down until then.
void KeyBindingsTest::releaseBindings() {
    Hotkey upX({X}, true);
    Hotkey upCtrlX({Ctrl, X}, true);
    bind({&upX, &upCtrlX});
    QVERIFY(step({X}).isEmpty());
    // Ctrl was not down, so Ctrl+X stays silent when X goes up.
    QVERIFY(step({}) == Fired({{&upX.action, true}}));
    QVERIFY(step({Ctrl}).isEmpty());
    QVERIFY(step({Ctrl, X}).isEmpty());
    // Releasing Ctrl while X stays down fires Ctrl+X only.
    QVERIFY(step({X}) == Fired({{&upCtrlX.action, true}}));
}

// One key can carry a press and a release binding; each poll fires the one that fits the change,
// and holding the key fires neither.
void KeyBindingsTest::pushToTalkPair() {
    Hotkey press({A});
    Hotkey release({A}, true);
    bind({&press, &release});
    QVERIFY(step({A}) == Fired({{&press.action, true}}));
    QVERIFY(step({A}).isEmpty());
    QVERIFY(step({}) == Fired({{&release.action, true}}));
}

void KeyBindingsTest::twoReleasedInOnePoll() {
    Hotkey upAB({A, B}, true);
    bind({&upAB});
    QVERIFY(step({A, B}).isEmpty());
    // Both keys go up together, yet the action fires once and not once per key.
    QVERIFY(step({}) == Fired({{&upAB.action, true}}));
    // A key released in the same poll another goes down still counts as
    // down for that poll's press bindings.
    Hotkey ab({A, B});
    // Replaces the release binding, so what fires below comes from the press binding alone.
    bind({&ab});
    QVERIFY(step({A}).isEmpty());
    QVERIFY(step({B}) == Fired({{&ab.action, true}}));
}

// A key that no binding uses neither fires anything nor keeps X from matching while it is held.
void KeyBindingsTest::unusedKeyChangesNothing() {
    Hotkey x({X});
    bind({&x});
    QVERIFY(step({"Keyboard1"}).isEmpty());
    QVERIFY(step({"Keyboard1", X}) == Fired({{&x.action, true}}));
    QVERIFY(step({"Keyboard1"}).isEmpty());
}

void KeyBindingsTest::rebindKeepsHeldKeys() {
    bind({});
    // With no bindings the poll still records that X is down.
    QVERIFY(step({X}).isEmpty());
    Hotkey x({X});
    bind({&x});
    // X was already down when its binding arrived, so this is no new press; it takes a release and
    // another press to fire.
    QVERIFY(step({X}).isEmpty());
    QVERIFY(step({}).isEmpty());
    QVERIFY(step({X}) == Fired({{&x.action, true}}));
    bind({});
    QVERIFY(step({}).isEmpty());
    QVERIFY(step({X}).isEmpty());
}

// The two identifiers differ in their third part alone. The same button on another device does not
// fire the hotkey, and holding it does not block the right one.
void KeyBindingsTest::deviceButtonsStayApart() {
    const QString padA = "GAMEPAD#3#AAAA#0";
    const QString padB = "GAMEPAD#3#BBBB#0";
    Hotkey onA({padA});
    bind({&onA});
    QVERIFY(step({padB}).isEmpty());
    QVERIFY(step({padB, padA}) == Fired({{&onA.action, true}}));
}

void KeyBindingsTest::pairWithoutAction() {
    // A binding without an action is a broken program: the CRITICAL line
    // ends it before anything is emitted.
    Hotkey x({X});
    m_manager->setKeyBindings({{&x.event, nullptr}});
    // Asking is allowed with such a pair and answers false; it is the firing that ends the
    // program.
    QVERIFY(!m_manager->shouldDiscard({X}, {X}, {}));
    const EndingLine ended = runEndingCall([this] { step({X}); });
    QVERIFY(!ended.returned);
    QVERIFY(ended.exited);
    QVERIFY(ended.exitCode != 0);
    // The start of the log line is compared, so what follows the last colon may vary.
    QVERIFY2(ended.lines.startsWith("0||Assertion \"iter->getAction()\" failed at client/clientui/UI_qt/hotkeys/keybindingsmanager:"),
             ended.lines.constData());
}

// Keys held when capturing starts hold it up: nothing is reported until they are released. After
// that each poll with new keys sends them as parallel lists of identifiers, names and device
// types, plus a device path.
void KeyBindingsTest::captureWaitsForRelease() {
    Hotkey a({A});
    bind({&a});
    QSignalSpy keys(m_manager.get(), &KeyBindingsManager::newKeysForComboCaptured);
    QSignalSpy done(m_manager.get(), &KeyBindingsManager::doneCapturingCombo);
    step({Ctrl});
    m_manager->startCapturing();
    QVERIFY(step({Ctrl}).isEmpty());
    QVERIFY(step({Ctrl, A}).isEmpty());
    QCOMPARE(keys.size(), 0);
    QVERIFY(step({}).isEmpty());
    // The release of Ctrl ends the waiting but not the capture, as nothing has been captured yet.
    QCOMPARE(done.size(), 0);
    QVERIFY(step({A}).isEmpty());  // capturing: hotkeys do not fire
    QCOMPARE(keys.size(), 1);
    QCOMPARE(keys.at(0).at(0).toStringList(), QStringList{A});
    QCOMPARE(keys.at(0).at(1).toStringList(), QStringList{"name-" + A});
    QCOMPARE(keys.at(0).at(2).toStringList(), QStringList{"Keyboard"});
    QCOMPARE(keys.at(0).at(3).toString(), QString());
    // A is still held and was reported before, so the second signal lists the new button alone.
    step({A, "GAMEPAD#2#PAD#1"});
    QCOMPARE(keys.size(), 2);
    QCOMPARE(keys.at(1).at(0).toStringList(), QStringList{"GAMEPAD#2#PAD#1"});
    QCOMPARE(keys.at(1).at(3).toString(), QString("path-PAD"));
    QCOMPARE(done.size(), 0);
    // The first release ends the capture, although the pad button is still down.
    step({"GAMEPAD#2#PAD#1"});
    QCOMPARE(done.size(), 1);
    QCOMPARE(keys.size(), 2);
    // Idle again: hotkeys fire.
    QVERIFY(step({}).isEmpty());
    QVERIFY(step({A}) == Fired({{&a.action, true}}));
}

void KeyBindingsTest::captureRequestTwiceAndStop() {
    QSignalSpy keys(m_manager.get(), &KeyBindingsManager::newKeysForComboCaptured);
    QSignalSpy done(m_manager.get(), &KeyBindingsManager::doneCapturingCombo);
    m_manager->startCapturing();
    step({});
    step({A});
    m_manager->startCapturing();  // already capturing: no change
    step({A, B});
    // A and B came in two polls, hence two signals. Had the second request started over, B would
    // have been held back by A still being down.
    QCOMPARE(keys.size(), 2);
    m_manager->stopCapturing();
    step({});
    // Stopping is not finishing: the release that follows does not report a finished capture.
    QCOMPARE(done.size(), 0);
}

// A key held for 302 polls counts as held long and no longer holds up a capture; after 301 polls
// it still does.
void KeyBindingsTest::heldLongBoundary_data() {
    QTest::addColumn<int>("polls");
    QTest::addColumn<bool>("captured");
    QTest::newRow("301 polls: not yet long") << 301 << false;
    QTest::newRow("302 polls: held long") << 302 << true;
}

void KeyBindingsTest::heldLongBoundary() {
    QFETCH(int, polls);
    QFETCH(bool, captured);
    QSignalSpy keys(m_manager.get(), &KeyBindingsManager::newKeysForComboCaptured);
    m_manager->startCapturing();
    for (int i = 0; i < polls; ++i) step({Ctrl});
    // Ctrl is still down here. When it counts as held long, A is captured alone and Ctrl is left
    // out of the list.
    step({Ctrl, A});
    QCOMPARE(keys.size(), captured ? 1 : 0);
    if (captured) QCOMPARE(keys.at(0).at(0).toStringList(), QStringList{A});
}

void KeyBindingsTest::captureEndsOnHeldLongRelease() {
    QSignalSpy keys(m_manager.get(), &KeyBindingsManager::newKeysForComboCaptured);
    QSignalSpy done(m_manager.get(), &KeyBindingsManager::doneCapturingCombo);
    // The polls before the capture count too, so Ctrl is already held long when capturing starts.
    for (int i = 0; i < 302; ++i) step({Ctrl});
    m_manager->startCapturing();
    step({Ctrl});
    // Releasing the long-held key finishes the capture although no key was reported, so a listener
    // has to expect the end without any keys.
    step({});
    QCOMPARE(keys.size(), 0);
    QCOMPARE(done.size(), 1);
}

// Text follows QVariant's conversion to bool: empty, "0" and "false" in any case mean no, other
// text means yes.
void KeyBindingsTest::shouldDiscard_data() {
    QTest::addColumn<QVariant>("discard");
    QTest::addColumn<bool>("answer");
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("bool true") << QVariant(true) << true;
    QTest::newRow("text true") << QVariant("true") << true;
    QTest::newRow("text FALSE") << QVariant("FALSE") << false;
    QTest::newRow("text 0") << QVariant("0") << false;
    QTest::newRow("empty text") << QVariant("") << false;
    QTest::newRow("other text") << QVariant("yes") << true;
}

void KeyBindingsTest::shouldDiscard() {
    QFETCH(QVariant, discard);
    QFETCH(bool, answer);
    Hotkey x({X}, false, discard);
    // The release binding says yes in every row, so the answer for a press must come from x and
    // the one for a release from upX.
    Hotkey upX({X}, true, QVariant(true));
    bind({&x, &upX});
    // The arguments are the keys down, those newly pressed and those released. With neither a
    // press nor a release there is nothing to discard, even while X is held.
    QCOMPARE(m_manager->shouldDiscard({X}, {X}, {}), answer);
    QCOMPARE(m_manager->shouldDiscard({X}, {}, {}), false);
    // A release is asked with the released key still counted as down.
    QCOMPARE(m_manager->shouldDiscard({X}, {}, {X}), true);
    // X is not among the keys down, so the release binding does not match.
    QCOMPARE(m_manager->shouldDiscard({}, {}, {X}), false);
    QCOMPARE(m_manager->shouldDiscard({}, {}, {}), false);
    // Only the first candidate that matches decides.
    Hotkey first({X}, false, QVariant("false"));
    Hotkey second({X}, false, QVariant("true"));
    bind({&first, &second});
    QCOMPARE(m_manager->shouldDiscard({X}, {X}, {}), false);
    // The answer was read when the bindings were set; later edits of the
    // action reach it with the next binding change.
    first.action.setValue("Discard", true);
    QCOMPARE(m_manager->shouldDiscard({X}, {X}, {}), false);
    bind({&first, &second});
    QCOMPARE(m_manager->shouldDiscard({X}, {X}, {}), true);
}

void KeyBindingsTest::noBackend() {
    LogCapture log;
    // A setting of the class, made before the manager is created so that it comes up without a
    // backend. It is put back below, or managers created later would be affected too.
    KeyBindingsManager::setHotkeysDisabled(true);
    {
        KeyBindingsManager off;
        QVERIFY(!off.inputManager());
        QSignalSpy fired(&off, &KeyBindingsManager::doProcessAction);
        off.start();
        // The thread ends by itself when there is no backend; ten seconds is the limit for
        // waiting, not the expected time.
        QVERIFY(off.wait(10000));
        Hotkey x({X});
        // Setting bindings and starting or stopping a capture are allowed without a backend. They
        // fire nothing and log nothing.
        off.setKeyBindings({{&x.event, &x.action}});
        off.startCapturing();
        off.stopCapturing();
        QCOMPARE(fired.size(), 0);
    }
    KeyBindingsManager::setHotkeysDisabled(false);
    QVERIFY(log.lines().isEmpty());
    // Only the manager's own thread polls, and it ends at once without a
    // backend: a poll without one is a broken program and ends it.
    const EndingLine ended = runEndingCall([] {
        KeyBindingsManager bare(nullptr, nullptr);
        bare.poll();
    });
    QVERIFY(!ended.returned);
    QVERIFY(ended.exited);
    QVERIFY(ended.exitCode != 0);
    QVERIFY2(ended.lines.startsWith("0||Assertion \"m_inputManager\" failed at client/clientui/UI_qt/hotkeys/keybindingsmanager:"),
             ended.lines.constData());
}

// Input is scripted and no widget is used, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(KeyBindingsTest)
#include "tst_keybindings.moc"
