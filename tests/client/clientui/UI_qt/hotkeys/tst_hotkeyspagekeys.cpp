// From the Hotkeys page to keys pressed on the desktop, on a private X
// server: a push-to-talk pair on F1 added through the page's real dialog is
// saved, every tab's real hotkey set reloads it, the bindings go to the
// real key bindings manager with its X11 backend, and F1 sent through XTest
// (another client's window focused) fires the press half, then the release
// half, each held by a tab's set. Removing the row removes both halves:
// F1 then fires only a toggle bound to it as well.

#include <QtTest>

#include <memory>

#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/serverviewhotkeys.h"
#include "hotkeysetupfixture.h"
#include "input/inputmanager.h"
#include "hotkeys/setup/hotkeydialog.h"
#include "hotkeys/setup/hotkeyssetup.h"
#include "hotkeys/setup/hotkeystreeproxymodel.h"
#include "shell/seams/serverviewmanager.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace hktest;

namespace {

// Two tabs with real hotkey sets; a refresh reloads each and hands the
// bindings of both to the manager, as the tab manager does.
class Tabs : public StandInServerViewManager {
public:
    explicit Tabs(ServerViewHotkeys* hotkeys) : m_hotkeys(hotkeys) {
        for (auto& set : sets) set.reset(hotkeys->makeHotkeySet());
    }
    void refreshHotkeys() override {
        for (auto& set : sets) {
            set->clear();
            set->loadProfile(QString());
        }
        m_hotkeys->setKeyBindings({sets[0].get(), sets[1].get()});
    }
    bool anyHolds(const Action* action, quint64 serial) const {
        return sets[0]->holdsAction(action, serial) || sets[1]->holdsAction(action, serial);
    }
    std::unique_ptr<SvHotkeySet> sets[2];

private:
    ServerViewHotkeys* m_hotkeys;
};

}  // namespace

class HotkeysPageKeysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pushToTalkOnF1();

private:
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), down ? True : False, 0);
        XSync(m_dpy, False);
    }

    Doubles m_doubles;
    Display* m_dpy = nullptr;  // the other client, which owns the focus
    KeyBindingsManager* m_manager = nullptr;
};

void HotkeysPageKeysTest::initTestCase() {
    QVERIFY(m_doubles.install());
    resetHotkeyProfiles({"Default"});
    setCaptureProfiles({"Default"});
    m_dpy = XOpenDisplay(nullptr);
    QVERIFY2(m_dpy, "the test runs under its own X server");
    const Window focus = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(m_dpy, focus);
    XSync(m_dpy, False);
    KeyBindingsManager::setHotkeysDisabled(false);
    m_manager = new KeyBindingsManager(&m_doubles.mainWindow);
    QVERIFY2(m_manager->inputManager(), "the X11 backend starts on the private server");
    m_manager->start();
}

void HotkeysPageKeysTest::cleanupTestCase() {
    if (m_manager) {
        m_manager->requestStop();
        m_manager->wait();
        delete m_manager;
    }
    if (m_dpy) XCloseDisplay(m_dpy);
    m_doubles.uninstall();
}

void HotkeysPageKeysTest::pushToTalkOnF1() {
    ServerViewHotkeys hotkeys([this](const ServerViewHotkeys::Bindings& pairs) { m_manager->setKeyBindings(pairs); });
    Tabs tabs(&hotkeys);
    HotkeysSetup page(nullptr, &tabs, &m_doubles.mainWindow);

    auto addThroughDialog = [this, &page](const QString& id, const QString& name, const QStringList& path) {
        m_doubles.prompts.runDialog = [id, name, path](QDialog* d) {
            auto* dialog = qobject_cast<HotkeyDialog*>(d);
            if (!dialog) return 0;
            dialog->onDoneRecording({id}, {name}, name, QString());
            QStandardItem* row = findRow(dialog->model(), path);
            if (!row) return 0;
            const QModelIndex index = dialog->proxy()->mapFromSource(row->index());
            dialog->actionTreeView->setCurrentIndex(index);
            dialog->onClicked(index);
            dialog->accept();
            return dialog->result();
        };
        page.on_hotkeyAddButton_clicked();
    };
    addThroughDialog("Keyboard112", "F1", {"Push-to-Talk", "Default"});
    QCOMPARE(page.hotkeyTableWidget->rowCount(), 1);
    for (auto& set : tabs.sets)
        QCOMPARE(static_cast<ServerViewHotkeySet*>(set.get())->set().allPairs().size(), 2);

    struct Fired {
        QString mode;
        bool held;
    };
    QList<Fired> fired;
    connect(m_manager, &KeyBindingsManager::doProcessAction, this,
            [&](Action* action, quint64 serial, bool) {
                const bool held = tabs.anyHolds(action, serial);
                fired.append({held ? action->getValue("Mode").toString() : QString(), held});
            },
            Qt::QueuedConnection);

    key(XK_F1, true);
    // Both tabs hold the pair: the press fires once per tab.
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 2, 10000);
    key(XK_F1, false);
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 4, 10000);
    QCOMPARE(fired.at(0).mode, QStringLiteral("Activate"));
    QCOMPARE(fired.at(1).mode, QStringLiteral("Activate"));
    QCOMPARE(fired.at(2).mode, QStringLiteral("Deactivate"));
    QCOMPARE(fired.at(3).mode, QStringLiteral("Deactivate"));
    for (const Fired& f : fired) QVERIFY(f.held);

    // Removing the row takes both halves away, from the tabs too. A toggle
    // on the same key, kept, fires alone from then on.
    addThroughDialog("Keyboard112", "F1", {"Microphone", "Toggle Microphone Mute"});
    QCOMPARE(page.hotkeys().size(), 3);
    m_doubles.prompts.answers = {QMessageBox::Ok};
    const int row = page.hotkeyTableWidget->item(0, 0)->text() == "F1" ? 0 : 1;
    page.hotkeyTableWidget->selectRow(row);
    page.on_hotkeyRemoveButton_clicked();
    QCOMPARE(page.hotkeys().size(), 1);
    for (auto& set : tabs.sets)
        QCOMPARE(static_cast<ServerViewHotkeySet*>(set.get())->set().allPairs().size(), 1);
    fired.clear();
    key(XK_F1, true);
    QTRY_VERIFY_WITH_TIMEOUT(fired.size() >= 2, 10000);
    key(XK_F1, false);
    QCOMPARE(fired.size(), 2);
    QCOMPARE(fired.at(0).mode, QStringLiteral("Toggle"));
    QCOMPARE(fired.at(1).mode, QStringLiteral("Toggle"));
}

QTEST_MAIN(HotkeysPageKeysTest)
#include "tst_hotkeyspagekeys.moc"
