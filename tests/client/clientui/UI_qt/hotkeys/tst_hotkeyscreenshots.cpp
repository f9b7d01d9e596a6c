// Pictures of the hotkey dialog (tree open, the push-to-talk row chosen,
// keys recorded) and of the Hotkeys page (an automatic pair, an ordinary
// and a device row) on a private X server, written to
// <build>/screenshots/ for review.

#include <QDir>
#include <QtTest>

#include "hotkeysetupfixture.h"
#include "hotkeys/setup/hotkeydialog.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeyssetup.h"
#include "hotkeys/setup/hotkeystreeproxymodel.h"
#include "shell/seams/serverviewmanager.h"

using namespace hktest;

// Builds the dialog and the page from fixed sample data, shows each one and saves what it grabs as
// a PNG file. The pictures are not compared with anything; the tests check only a few states, such
// as the enabled OK button and the row count, and that the file was written. initTestCase must run
// first, as it prepares the settings, the profiles and the output folder.
class HotkeyScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // The locator captures this object, so it is cleared before the object goes.
    void cleanupTestCase() { hotkeyenv::setMainWindowLocator({}); SettingsDatabase::destroy(); }
    void dialog();
    void page();

private:
    bool save(QWidget& widget, const QString& name);

    QTemporaryDir m_config;
    QWidget m_mainWindow;
    QString m_folder;
};

void HotkeyScreenshotsTest::initTestCase() {
    QVERIFY(m_config.isValid());
    useOwnSettings(m_config);
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    hotkeyenv::setMainWindowLocator([this] { return &m_mainWindow; });
    resetHotkeyProfiles({"Default", "Gaming"});
    // "Headset" is needed by dialog(), which looks for it below "Push-to-Talk".
    setCaptureProfiles({"Default", "Headset"});
    m_folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + "/screenshots";
    QVERIFY(QDir().mkpath(m_folder));
}

bool HotkeyScreenshotsTest::save(QWidget& widget, const QString& name) {
    widget.show();
    // Grabbing waits until the window is really on screen; a timeout counts as failure.
    if (!QTest::qWaitForWindowExposed(&widget)) return false;
    QCoreApplication::processEvents();
    const QImage image = widget.grab().toImage();
    return !image.isNull() && image.save(m_folder + "/" + name);
}

void HotkeyScreenshotsTest::dialog() {
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    dialog.resize(360, 520);
    dialog.onDoneRecording({"Keyboard162", "Keyboard112"}, {"CTRL", "F1"}, "Ctrl (Keyboard) + F1 (Keyboard)",
                           QString());
    dialog.actionTreeView->expandAll();
    QStandardItem* row = findRow(dialog.model(), {"Push-to-Talk", "Headset"});
    QVERIFY(row);
    // findRow returns an item of the source model, but the view shows the proxy, so the index has
    // to be mapped.
    const QModelIndex index = dialog.proxy()->mapFromSource(row->index());
    dialog.actionTreeView->setCurrentIndex(index);
    // Setting the current index does not emit a click, so the handler is called directly.
    dialog.onClicked(index);
    dialog.actionTreeView->scrollTo(index);
    QVERIFY(dialog.okButton()->isEnabled());
    QVERIFY(save(dialog, "hotkey-dialog.png"));
}

void HotkeyScreenshotsTest::page() {
    auto toggle = hotkey("Down", {"Keyboard113"}, {"F2"}, 48, "Toggle", false, QString());
    toggle.second->setValue("Description", "Toggle Microphone Mute");
    auto device = hotkey("Down", {"HID3"}, {"Button 3"}, 64, "Toggle", false, QString());
    device.second->setValue("Description", "Toggle Speaker Mute");
    device.second->setValue("DeviceName", "(Gamepad #0)");
    storeProfile("Default", pttPair() + QList<QPair<Event*, Action*>>{toggle, device});
    StandInServerViewManager tabs;
    HotkeysSetup page(nullptr, &tabs, &m_mainWindow);
    page.resize(560, 372);
    // The toggle and the device take one row each, so the push-to-talk pair must share the third.
    QCOMPARE(page.hotkeyTableWidget->rowCount(), 3);
    page.hotkeyTableWidget->selectRow(0);
    QVERIFY(save(page, "hotkeys-setup.png"));
}

QTEST_MAIN(HotkeyScreenshotsTest)
#include "tst_hotkeyscreenshots.moc"
