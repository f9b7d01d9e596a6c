// The hotkey profile choice: its texts, icon, profile list and answer for
// inserting, deleting and a combination already in use, over profiles
// stored in a real settings file.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "hotkeys/hotkeymsgdialog.h"
#include "hotkeys/hotkeyset.h"
#include "foundation/settings/settingsdatabase.h"

// Runs the real dialog against profiles kept in a settings database inside a temporary directory.
// initTestCase prepares that directory before the database singleton is first requested, and init
// removes the test profiles before every test function and data row. A test then stores its
// profiles, builds a dialog and finds the child widgets by object name. Where an answer is needed,
// a zero timer presses a button inside exec().
class HotkeyMsgDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void texts_data();
    void texts();
    void profiles_data();
    void profiles();
    void usedHotkeyOnlyRejects();

private:
    // Saves an empty hotkey set under each name and makes the first name the default profile; an
    // empty list leaves the default setting as it was. A new name used here must also be added to
    // the list in init(), or its profile stays for the tests that follow.
    void storeProfiles(const QStringList& names) {
        SettingsDatabase* db = SettingsDatabase::instance();
        for (const QString& n : names) {
            HotkeySet empty;
            empty.saveProfile(n);
        }
        if (!names.isEmpty()) db->setValue("Hotkeys", "DefaultHotkeysProfile", names.first());
    }
    QTemporaryDir m_config;
};

void HotkeyMsgDialogTest::initTestCase() {
    QVERIFY(m_config.isValid());
    // Set before the first instance() call, so that the database is opened with the temporary
    // directory already in place.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
}

void HotkeyMsgDialogTest::cleanupTestCase() {
    SettingsDatabase::destroy();
}

void HotkeyMsgDialogTest::init() {
    SettingsDatabase* db = SettingsDatabase::instance();
    // The default profile setting is not reset here. That works because the tests all call
    // storeProfiles() with at least one name, which writes it anew.
    for (const char* n : {"Default", "Gaming", "All", "Zed"}) db->remove("Hotkeys", HotkeySet::profileKey(QString::fromLatin1(n)));
}

void HotkeyMsgDialogTest::texts_data() {
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("label");
    QTest::newRow("inserting") << false << "Inserting Hotkey..."
                               << "<b>Please choose where the Hotkey should be inserted.</b>"
                               << "<em>Note that existing Hotkeys will be overwritten.</em>"
                               << "Insert Hotkey in Hotkey Profile";
    QTest::newRow("deleting") << true << "Deleting Hotkey..."
                              << "<b>Please choose where the Hotkey should be deleted.</b>" << ""
                              << "Delete Hotkey in Hotkey Profile";
}

void HotkeyMsgDialogTest::texts() {
    QFETCH(bool, deleting);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(QString, label);
    storeProfiles({"Default", "Gaming"});
    // An empty third argument asks for the profile choice; a non-empty one gives the warning
    // checked in usedHotkeyOnlyRejects().
    HotkeyMsgDialog dialog(nullptr, deleting, QString());
    QCOMPARE(dialog.objectName(), QString("HotkeyMsgDialog"));
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.findChild<QLabel*>("textLabel")->text(), text);
    QCOMPARE(dialog.findChild<QLabel*>("hintLabel")->text(), hint);
    QCOMPARE(dialog.findChild<QLabel*>("hotkeyLabel")->text(), label);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    // isHidden() reports an explicit hide, while isVisible() would be false for any child of a
    // dialog not yet shown.
    QVERIFY(!dialog.findChild<QGroupBox*>("hotkeyGroupBox")->isHidden());
    QVERIFY(!dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isHidden());
    QVERIFY(!dialog.findChild<QLabel*>("imageLabel")->pixmap().isNull());
    QCOMPARE(dialog.findChild<QLabel*>("imageLabel")->minimumSize(), dialog.findChild<QLabel*>("imageLabel")->maximumSize());
    QCOMPARE(dialog.maximumSize(), dialog.size());
}

void HotkeyMsgDialogTest::profiles_data() {
    QTest::addColumn<QStringList>("stored");  // default first
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("choose");
    QTest::addColumn<QString>("selected");
    // Two profiles give three entries, so index 2 is the added All entry, whose answer is an empty
    // profile name.
    QTest::newRow("two, All") << QStringList{"Default", "Gaming"} << QStringList{"Default", "Gaming", "All"} << 2
                              << "";
    QTest::newRow("two, second") << QStringList{"Default", "Gaming"} << QStringList{"Default", "Gaming", "All"}
                                 << 1 << "Gaming";
    // One profile gets no added entry, so items has size 1 and the font check in profiles() is
    // skipped.
    QTest::newRow("one, no All") << QStringList{"Default"} << QStringList{"Default"} << 0 << "Default";
    // A profile literally named "All" is a profile, not the choice of all.
    QTest::newRow("profile named All") << QStringList{"Default", "All"} << QStringList{"Default", "All", "All"} << 1
                                       << "All";
    // Zed is stored first and so is the default: it leads the list although Default sorts before
    // it.
    QTest::newRow("default first") << QStringList{"Zed", "Default"} << QStringList{"Zed", "Default", "All"} << 0
                                   << "Zed";
}

void HotkeyMsgDialogTest::profiles() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, items);
    QFETCH(int, choose);
    QFETCH(QString, selected);
    storeProfiles(stored);
    HotkeyMsgDialog dialog(nullptr, false, QString());
    QComboBox* combo = dialog.findChild<QComboBox*>("hotkeyComboBox");
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts.append(combo->itemText(i));
    QCOMPARE(texts, items);
    // The added entry comes last. A real profile can have the same text, so its font and its "ALL"
    // user data are what tell it apart.
    if (items.size() > 1) {
        const QFont allFont = combo->itemData(combo->count() - 1, Qt::FontRole).value<QFont>();
        QVERIFY(allFont.bold());
        QVERIFY(allFont.italic());
        QCOMPARE(combo->itemData(combo->count() - 1).toString(), QString("ALL"));
    }
    combo->setCurrentIndex(choose);
    // exec() blocks until the dialog ends, so the click is queued beforehand and runs once the
    // dialog's event loop starts.
    QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedProfile(), selected);
}

void HotkeyMsgDialogTest::usedHotkeyOnlyRejects() {
    storeProfiles({"Default", "Gaming"});
    // The key name is text inside rich text: "<" must not open a tag.
    HotkeyMsgDialog dialog(nullptr, false, "CTRL + <");
    QCOMPARE(dialog.findChild<QLabel*>("textLabel")->text(),
             QString("<b>Warning, the Hotkey [ CTRL + &lt; ] already used.</b><p><em>Please choose another "
                     "Hotkey.</em></p>"));
    QVERIFY(dialog.findChild<QGroupBox*>("hotkeyGroupBox")->isHidden());
    QVERIFY(dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isHidden());
    QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Closing rejects as well.
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    // close() on a shown QDialog goes through reject(), so this second run of the same dialog ends
    // as Cancel does.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(HotkeyMsgDialogTest)
#include "tst_hotkeymsgdialog.moc"
