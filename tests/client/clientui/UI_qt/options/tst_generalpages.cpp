// The Application and Design pages on a real settings file in the real
// main window (doubles at its seams): every control's round trip (restore,
// edit, change check, apply with its stored form and live value, restore
// again), the pages' lists built from the program folder, their notices,
// and hostile stored values and folders.

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QComboBox>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

#include "foundation/settings/settingsautostart.h"
#include "generalpagesfixture.h"
#include "options/applicationsetup.h"
#include "options/guisetupdialog.h"
#include "options/mainwindowsvoptions.h"
#include "options/optionsdialog.h"
#include "chat/chatsettings.h"
#include "chat/chattab.h"
#include "options/subscriptionsdialog.h"
#include "optionstestsupport.h"
#include "shell/linkopener.h"
#include "shell/trayicon.h"
#include "tree/treedelegate.h"

namespace {

// Exercises ApplicationSetup and GUISetupDialog against a real MainWindow, with temporary program
// and configuration folders that init builds anew for each test or data row. A test stores values
// or adds files first, then builds a page through makePage, edits its widgets and applies. Results
// are read from three places: the settings table, the live window, tray, tree and application
// state, and the notices caught by the prompt double. Some of that state is static or application
// wide, so init, cleanup and some tests put it back by hand. Pages hold pointers into the window
// and must be destroyed before it.
const QString kApplication = QStringLiteral("Application");

// The instance belongs to SettingsDatabase; callers must not delete it.
SettingsDatabase* db() { return SettingsDatabase::instance(); }

// The fallback text makes a missing key differ from one stored with an empty value. Tests that
// expect a key to be forgotten or never written compare with this marker.
QString storedText(const QString& key) {
    return db()->getValue(kApplication, key, QStringLiteral("<none>")).toString();
}

QStringList comboTexts(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
}

// Reads the data behind the entries, which the page stores, where comboTexts reads what the user
// sees. The two can differ: the first style sheet entry reads System default but carries default.
QStringList comboData(const QComboBox* box) {
    QStringList data;
    for (int i = 0; i < box->count(); ++i) data << box->itemData(i).toString();
    return data;
}

// Opening such a pipe for reading blocks until somebody opens it for writing, so code that opens
// one while scanning a folder would hang. mkfifo fails if the path exists already, and the result
// tells the caller.
bool makeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

}  // namespace

class GeneralPagesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void applicationNothingStored();
    void languageList();
    void languageAndTaskbarShareOneNotice();
    void microphoneSwitchActsAtOnce();
    void resetConfirmations();
    void subscriptionsLink();
    void subscriptionsButtonRowKeepsItsButtonsAtTheirSize();
    void designNothingStored();
    void styleSheetList();
    void iconPackList();
    void styleNoticesInOneBox();
    void expandOwnChannelDisablesTheLevel();
    void opacityPreviewsBeforeApply();
    void hostileStoredValues_data();
    void hostileStoredValues();
    void hostileOpacityAtStartUp();
    void fifoWatchSeesAStuckReader();
    void fifosAreNeverOpened();
    void tenThousandStyleSheets();
    void builderPutsThePagesInTheirRows();
    void cancelPutsThePreviewsBack();
    void warnWhenMutedFollowsTheWindow();
    void autostartEntryFollowsEveryApply();
    void designChangeStateRecomputedWhenShown();
    void addonsLinksGoThroughTheLinkOpener();
    void designPageGoneDuringItsNotice();
    void styleStoredByNameOrOldIndex_data();
    void styleStoredByNameOrOldIndex();

private:
    // Programs folder: two icon packs, so the icon pack row can change.
    void prepareProgramFolder();
    // The page has no parent. The returned pointer is for use within the test; m_pages keeps track
    // of it and cleanup deletes it.
    QWidget* makePage(const QString& page);

    // Created first and released last, since the window and the pages work in these folders.
    std::unique_ptr<opttest::Folders> m_folders;
    std::unique_ptr<opttest::Prompts> m_prompts;
    std::unique_ptr<opttest::WindowFixture> m_window;
    // One folder serves the whole run, unlike m_folders, so the entry inside has to be removed
    // around each test.
    QTemporaryDir m_autostart;
    // Guarded pointers, because a test may destroy its page itself; such an entry turns null and
    // deleting it later does nothing.
    QList<QPointer<QWidget>> m_pages;
};

void GeneralPagesTest::init() {
    m_folders = std::make_unique<opttest::Folders>();
    m_prompts = std::make_unique<opttest::Prompts>();
    QVERIFY(m_autostart.isValid());
    // The redirection has to come before remove. In the other order remove would act on the folder
    // in force before and could delete the user's own autostart entry.
    SettingsAutostart::setFolderForTesting(m_autostart.path());
    SettingsAutostart::remove();
    // The files must be there before anything is built that lists them.
    prepareProgramFolder();
    m_window = std::make_unique<opttest::WindowFixture>();
    QVERIFY(m_window->window != nullptr);
    // These flags are static and keep what an earlier test applied. They are set to the opposite
    // of what the matching rows of roundTrip expect after apply, so a page that failed to set them
    // would be noticed.
    TreeDelegate::s_enableCountryFlags = false;
    TreeDelegate::s_enableOverwolfIcons = true;
    TreeDelegate::s_commanderIconAsLamp = true;
}

void GeneralPagesTest::cleanup() {
    // Pages go first, because they were given the window, its tabs and its tray icon as plain
    // pointers.
    for (const QPointer<QWidget>& page : std::as_const(m_pages)) delete page.data();
    m_pages.clear();
    m_window.reset();
    // Removes the entry while the test folder is still in force; the folder is switched back only
    // afterwards.
    SettingsAutostart::remove();
    SettingsAutostart::setFolderForTesting(QString());
    m_prompts.reset();
    m_folders.reset();
}

void GeneralPagesTest::prepareProgramFolder() {
    m_folders->programFile(QStringLiteral("gfx/default/16x16_a.png"));
    m_folders->programFile(QStringLiteral("gfx/other/16x16_b.png"));
    // The colour serves as a mark: tests look for #123456 in the application's style sheet to see
    // that this file was loaded.
    m_folders->programFile(QStringLiteral("styles/blue.qss"), "QWidget { color: #123456; }");
    // Gives the language list one entry beside System Default and English, namely German at index
    // 2.
    m_folders->programFile(QStringLiteral("translations/tiral_de.qm"));
}

// Any name other than application yields the Design page. A test that casts the result statically
// therefore has to pass the matching name.
QWidget* GeneralPagesTest::makePage(const QString& page) {
    QWidget* made = nullptr;
    if (page == QLatin1String("application"))
        made = new ApplicationSetup(nullptr, m_window->window);
    else
        made = new GUISetupDialog(nullptr, m_window->tabs, m_window->window, m_window->window->getTrayIcon());
    m_pages << made;
    return made;
}

// control, its kind, table key, the stored form when nothing is stored
// (as the control shows it), the edit, the stored form after apply, and
// the live value that must follow.
void GeneralPagesTest::roundTrip_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shownDefault");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QString>("live");

    // Names the row after page and control, for example "design opacitySlider", so that one row
    // can be picked on the command line. An empty live text means that only the stored form is
    // checked.
    auto row = [](const char* page, const char* control, const char* key, const char* shown, const char* edit,
                  const char* stored, const char* live) {
        QTest::newRow((QByteArray(page) + ' ' + control).constData())
            << QString::fromLatin1(page) << QString::fromLatin1(control) << QString::fromLatin1(key)
            << QString::fromLatin1(shown) << QString::fromLatin1(edit) << QString::fromLatin1(stored)
            << QString::fromLatin1(live);
    };
    row("application", "talkWhileMutedCheckBox", "WarnTalkMuted", "true", "false", "false", "warnWhenMuted");
    row("application", "activateMicCheckBox", "ActivateMicCheckBox", "false", "true", "true", "activateMic");
    row("application", "useMiddleMouseCheckBox", "UseMiddleMouseShortcuts", "true", "false", "false", "");
    row("application", "resumeAfterStandbyCheckBox", "ReconnectAfterStandby", "true", "false", "false", "");
    row("application", "changeNickNameCheckBox", "UpdateNickInBookmark", "false", "true", "true", "");
    row("application", "hideTaskbarIconCheckBox", "NoTaskbarIcon", "false", "true", "true", "");
    row("application", "checkBoxStayOnTop", "AlwaysStayOnTop", "false", "true", "true", "onTop");
    row("application", "advancedPermissionsCheckBox", "AdvancedPermissions", "false", "true", "true", "advanced");
    row("application", "autostartCheckBox", "Autostart", "false", "true", "true", "autostartEntry");
    // The key belongs to the other radio button of the pair. Checking this one therefore stores
    // false, although the control itself then shows true.
    row("application", "subscribeCurrentRadioButton", "AutosubscribeAll", "false", "true", "false", "subscribeMode");
    // The edit is a list index but the stored form is a language code: 0 is System Default, 1
    // English and 2 German, kept as de_DE.
    row("application", "languageComboBox", "Language", "0", "2", "de_DE", "");
    row("design", "sortClientsAfterChannelsCheckBox", "SortClientsAfterChannels", "false", "true", "true", "sorted");
    row("design", "enableCountryFlagCheckBox", "EnableCountryFlags", "false", "true", "true", "flags");
    row("design", "enableOverwolfIconsCheckBox", "EnableOverwolfIcons", "true", "false", "false", "overwolf");
    row("design", "channelCommanderAsLampCheckBox", "CommanderIconAsLamp", "true", "false", "false", "lamp");
    row("design", "awayMessageBesideNickNameCheckBox", "AwayMessageBesideNickName", "true", "false", "false", "awayText");
    row("design", "animatedAvatarsCheckBox", "AnimateAvatars", "true", "false", "false", "avatars");
    row("design", "animatedImagesCheckBox", "AnimateImages", "true", "false", "false", "images");
    row("design", "trayMinimizeCheckBox", "MinimizeToTray", "true", "false", "false", "trayMinimize");
    row("design", "trayCloseCheckBox", "HideOnClose", "false", "true", "true", "hideOnClose");
    row("design", "trayDoubleClickCheckBox", "UseDoubleClick", "true", "false", "false", "doubleClick");
    // Works like the subscription row: choosing the own channel turns expand all off, so true on
    // the control becomes false in the table.
    row("design", "expandLevelOwnRadioButton", "TreeExpandAll", "false", "true", "false", "");
    row("design", "expandLevelSpinBox", "TreeExpandLevel", "0", "7", "7", "");
    row("design", "opacitySlider", "WindowOpacity", "100", "55", "55", "opacity");
    // The styles depend on the platform, so the expected name is a placeholder that roundTrip
    // replaces with the first key of QStyleFactory. Index 1 is that style, as index 0 is the
    // system default.
    row("design", "styleComboBox", "QtStyle", "0", "1", "<first style>", "style");
    row("design", "styleSheetComboBox", "QtStyleSheet", "0", "1", "blue", "styleSheet");
    // Icon packs are compared by their data, not by index, and the edit looks the other pack up.
    // The bracketed texts match what the shows helper builds.
    row("design", "iconPackComboBox", "IconPack", "<default pack>", "<other pack>", "other", "");
}

void GeneralPagesTest::roundTrip() {
    QFETCH(QString, page);
    QFETCH(QString, control);
    QFETCH(QString, key);
    QFETCH(QString, shownDefault);
    QFETCH(QString, edit);
    QFETCH(QString, storedAfter);
    QFETCH(QString, live);
    MainWindow* window = m_window->window;
    TrayIcon* tray = window->getTrayIcon();
    const QStringList styles = QStyleFactory::keys();
    QVERIFY(!styles.isEmpty());
    if (storedAfter == QLatin1String("<first style>")) storedAfter = styles.first();

    // The cast to the common base lets one test body handle both pages through hasChanged and
    // apply.
    auto* first = qobject_cast<AbstractOptionsPage*>(makePage(page));
    QWidget* widget = first->findChild<QWidget*>(control);
    QVERIFY2(widget != nullptr, qPrintable(control));
    QVERIFY(!first->hasChanged());

    // What the control shows with nothing stored, then the edit.
    auto shows = [&](QWidget* w) -> QString {
        // Turns any of the four kinds of control into text that can be compared with the table.
        // Buttons give true or false, spin boxes and sliders their number, and combo boxes their
        // index, except for the icon pack box, which gives its data in brackets.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isChecked() ? "true" : "false";
        if (auto* spin = qobject_cast<QSpinBox*>(w)) return QString::number(spin->value());
        if (auto* slider = qobject_cast<QSlider*>(w)) return QString::number(slider->value());
        auto* combo = qobject_cast<QComboBox*>(w);
        if (combo && control == QLatin1String("iconPackComboBox")) return "<" + combo->currentData().toString() + " pack>";
        return combo ? QString::number(combo->currentIndex()) : QString();
    };
    QCOMPARE(shows(widget), shownDefault);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // click sends the signals a user's click would send and flips the state, so the edit
        // column is not needed for buttons.
        button->click();
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        spin->setValue(edit.toInt());
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        slider->setValue(edit.toInt());
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const int index = control == QLatin1String("iconPackComboBox") ? combo->findData(QStringLiteral("other"))
                                                                        : edit.toInt();
        QVERIFY(index >= 0 && index < combo->count());
        combo->setCurrentIndex(index);
        // Setting the index from code does not send activated, which Qt keeps for choices made by
        // the user. It is sent by hand, so that a page listening to that signal sees the choice.
        emit combo->activated(index);
    }
    QVERIFY2(first->hasChanged(), "the edit is a change");
    first->apply();
    QVERIFY(!first->hasChanged());
    // Read after apply has returned, so the value must be written at that point and not at some
    // later event.
    QCOMPARE(storedText(key), storedAfter);

    if (live == QLatin1String("warnWhenMuted")) QCOMPARE(window->warnWhenMuted(), false);
    if (live == QLatin1String("activateMic")) QCOMPARE(window->activateMicOnServerTabSwitch(), true);
    // Checks the flag on the window itself; the stored text alone would not show that the setting
    // took effect at once.
    if (live == QLatin1String("onTop")) QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    if (live == QLatin1String("advanced")) QVERIFY(window->seams().permissions->advancedPermissions());
    if (live == QLatin1String("autostartEntry")) QVERIFY(SettingsAutostart::exists());
    if (live == QLatin1String("subscribeMode")) QCOMPARE(window->defaultSubscribeMode(), 1);
    // The tabs double records every sort order it is given. The last entry counts, as earlier ones
    // may stem from building the window.
    if (live == QLatin1String("sorted")) QCOMPARE(m_window->tabs->sorts.last(), true);
    if (live == QLatin1String("flags")) QVERIFY(TreeDelegate::s_enableCountryFlags);
    if (live == QLatin1String("overwolf")) QVERIFY(!TreeDelegate::s_enableOverwolfIcons);
    if (live == QLatin1String("lamp")) QVERIFY(!TreeDelegate::s_commanderIconAsLamp);
    if (live == QLatin1String("awayText")) QCOMPARE(m_window->tabs->view()->awayText, 0);
    if (live == QLatin1String("avatars")) QCOMPARE(m_window->tabs->view()->avatars, 0);
    if (live == QLatin1String("images")) QCOMPARE(m_window->tabs->view()->images, 0);
    if (live == QLatin1String("trayMinimize")) QVERIFY(!tray->minimizeToTraySetting());
    if (live == QLatin1String("hideOnClose")) QVERIFY(window->isHideOnClose());
    if (live == QLatin1String("doubleClick")) QVERIFY(!tray->useDoubleClick());
    // Qt keeps the opacity in 255 steps, so 0.55 does not come back exactly. One step is about
    // 0.004, well within the tolerance of 0.01.
    if (live == QLatin1String("opacity")) QVERIFY(qAbs(window->windowOpacity() - 0.55) < 0.01);
    if (live == QLatin1String("style"))
        QCOMPARE(QApplication::style()->name().toLower(), styles.first().toLower());
    if (live == QLatin1String("styleSheet")) QVERIFY(qApp->styleSheet().contains(QStringLiteral("#123456")));
    // Every apply of the Design page rebuilds the trees.
    if (page == QLatin1String("design")) QVERIFY(!m_window->tabs->sorts.isEmpty());

    // A new page shows what was applied and has nothing to apply.
    auto* second = qobject_cast<AbstractOptionsPage*>(makePage(page));
    QWidget* again = second->findChild<QWidget*>(control);
    QVERIFY(!second->hasChanged());
    // The click flipped the button, so the second page has to show the opposite of the default.
    // Comparing with the edit column would not do for buttons, whose edit was made by a click.
    if (qobject_cast<QAbstractButton*>(again)) QCOMPARE(shows(again), shownDefault == "true" ? "false" : "true");
    else if (control == QLatin1String("iconPackComboBox")) QCOMPARE(shows(again), QStringLiteral("<other pack>"));
    else QCOMPARE(shows(again), edit);
    // The style sheet belongs to the application and outlives the window, so it would colour the
    // widgets of the tests that follow.
    qApp->setStyleSheet(QString());
}

void GeneralPagesTest::applicationNothingStored() {
    auto* page = static_cast<ApplicationSetup*>(makePage(QStringLiteral("application")));
    QCOMPARE(page->objectName(), QStringLiteral("applicationSetup"));
    QCOMPARE(page->name(), QStringLiteral("Application"));
    QCOMPARE(page->description(), QStringLiteral("General Application Options"));
    QCOMPARE(page->languageComboBox->currentIndex(), 0);
    QVERIFY(page->subscribeAllRadioButton->isChecked());
    QVERIFY(!page->hasChanged());
    // Applying without an edit writes every key and shows nothing.
    page->apply();
    QVERIFY(m_prompts->notices.isEmpty());
    QCOMPARE(storedText(QStringLiteral("Language")), QString());
    QCOMPARE(storedText(QStringLiteral("AutosubscribeAll")), QStringLiteral("true"));
    QCOMPARE(storedText(QStringLiteral("Autostart")), QStringLiteral("false"));
}

void GeneralPagesTest::languageList() {
    // Together with the files below this covers what the list must refuse: a code in capitals, one
    // with three letters, another extension, a folder and a pipe. Only tiral_de.qm and
    // old_tiral_fr.qm lead to an entry.
    m_folders->programFile(QStringLiteral("translations/tiral_DE.qm"));
    m_folders->programFile(QStringLiteral("translations/tiral_deu.qm"));
    m_folders->programFile(QStringLiteral("translations/old_tiral_fr.qm"));
    m_folders->programFile(QStringLiteral("translations/tiral_nl.txt"));
    QDir().mkpath(m_folders->program() + QStringLiteral("translations/tiral_es.qm"));
    QVERIFY(makeFifo(m_folders->program() + QStringLiteral("translations/tiral_it.qm")));
    // No translation file matches this code. It is stored before the page is built, because the
    // page checks the stored language while it fills the list.
    db()->setValue(kApplication, QStringLiteral("Language"), QStringLiteral("pt_BR"));

    auto* page = static_cast<ApplicationSetup*>(makePage(QStringLiteral("application")));
    // Sorted by file name; the pattern is not anchored ("old_tiral_fr.qm").
    QCOMPARE(comboTexts(page->languageComboBox),
             (QStringList{QStringLiteral("System Default"), QStringLiteral("English"), QStringLiteral("French"),
                          QStringLiteral("German")}));
    // The map leads from the shown name to the code that gets stored, and the two letters of the
    // file name have become a full language and country code.
    QCOMPARE(page->languageMap().value(QStringLiteral("German")), QStringLiteral("de_DE"));
    QCOMPARE(page->languageMap().value(QStringLiteral("French")), QStringLiteral("fr_FR"));
    QCOMPARE(page->languageMap().value(QStringLiteral("English")), QStringLiteral("en_US"));
    // A stored language that is not offered is forgotten.
    QCOMPARE(storedText(QStringLiteral("Language")), QStringLiteral("<none>"));
    // With the stored code gone, the box falls back to System Default.
    QCOMPARE(page->languageComboBox->currentIndex(), 0);
}

void GeneralPagesTest::languageAndTaskbarShareOneNotice() {
    auto* page = static_cast<ApplicationSetup*>(makePage(QStringLiteral("application")));
    page->languageComboBox->setCurrentIndex(page->languageComboBox->findText(QStringLiteral("German")));
    page->hideTaskbarIconCheckBox->click();
    page->apply();
    // Both changes need a restart, so their texts are joined into one box. Two boxes would give
    // two entries here.
    QCOMPARE(m_prompts->notices,
             QStringList{QStringLiteral("Information|<p>The language will change after restarting Vocamesh.</p><p>The "
                                        "<strong>Hide Vocamesh in taskbar</strong> option will take effect after "
                                        "restarting Vocamesh.</p>")});
    page->apply();
    // The second apply finds nothing changed and must stay silent, so the count remains at one.
    QCOMPARE(m_prompts->notices.size(), 1);
}

void GeneralPagesTest::microphoneSwitchActsAtOnce() {
    MainWindow* window = m_window->window;
    auto* page = static_cast<ApplicationSetup*>(makePage(QStringLiteral("application")));
    QVERIFY(!window->activateMicOnServerTabSwitch());
    page->activateMicCheckBox->click();
    // This switch reaches the window on the click, while the table still has no entry. The two
    // states differ until apply or restore brings them together.
    QVERIFY(window->activateMicOnServerTabSwitch());
    QCOMPARE(storedText(QStringLiteral("ActivateMicCheckBox")), QStringLiteral("<none>"));
    // Discard in the dialog restores the page: the window's flag goes back.
    page->restore();
    // restore reads the table, finds no entry and so returns both the box and the window to off.
    QVERIFY(!window->activateMicOnServerTabSwitch());
    QVERIFY(!page->hasChanged());
}

void GeneralPagesTest::resetConfirmations() {
    auto* page = static_cast<ApplicationSetup*>(makePage(QStringLiteral("application")));
    // Without a table of answers it still reports the reset.
    page->resetAllConfirmationsButton->click();
    // The notice appears even though there was nothing to remove.
    QCOMPARE(m_prompts->notices, QStringList{QStringLiteral("Information|All confirmations were reset.")});

    // Answers live in two places: the whole Ask table, and single keys in Misc among settings that
    // have nothing to do with them.
    db()->setValue(QStringLiteral("Ask"), QStringLiteral("CloseConnectedTab"), true);
    db()->setValue(QStringLiteral("Misc"), QStringLiteral("WarnWhenMutedInfoShown"), true);
    db()->setValue(QStringLiteral("Misc"), QStringLiteral("Other"), 1);
    page->resetAllConfirmationsButton->click();
    QVERIFY(db()->getKeys(QStringLiteral("Ask")).isEmpty());
    // Other must survive, so the reset may not clear the Misc table as a whole.
    QCOMPARE(db()->getKeys(QStringLiteral("Misc")), QStringList{QStringLiteral("Other")});
    QCOMPARE(m_prompts->notices.size(), 2);
    // The reset acts at once on the database and is no edit of the page, so there is nothing to
    // apply.
    QVERIFY(!page->hasChanged());
}

void GeneralPagesTest::subscriptionsLink() {
    auto* page = static_cast<ApplicationSetup*>(makePage(QStringLiteral("application")));
    QCOMPARE(page->manageSubscriptionsLabel->openExternalLinks(), false);
    // The label leaves links to the page, which reacts to the jump target alone; a web address
    // must open neither the dialog nor a browser.
    emit page->manageSubscriptionsLabel->linkActivated(QStringLiteral("https://example.com/"));
    QVERIFY(SubscriptionsDialog::instance() == nullptr);
    emit page->manageSubscriptionsLabel->linkActivated(QStringLiteral("jumpTo:Subscriptions"));
    QPointer<SubscriptionsDialog> shown = SubscriptionsDialog::instance();
    QVERIFY(shown != nullptr);
    QVERIFY(shown->isVisible());
    emit page->manageSubscriptionsLabel->linkActivated(QStringLiteral("jumpTo:Subscriptions"));
    // A second click brings up the dialog that is already open instead of making another one.
    QCOMPARE(SubscriptionsDialog::instance(), shown.data());
    // The dialog is reached through a static instance, so it has to be destroyed here or the next
    // test would find it.
    delete shown.data();
}

// The spacer before the Close button takes the room a wider window gives
// the row: the buttons keep their natural width, Close sits at the right.
void GeneralPagesTest::subscriptionsButtonRowKeepsItsButtonsAtTheirSize() {
    SubscriptionsDialog::showDialog(nullptr, nullptr);
    QPointer<SubscriptionsDialog> dialog = SubscriptionsDialog::instance();
    QVERIFY(dialog != nullptr);
    // A failing QCOMPARE returns from the function at once. The guard still deletes the dialog
    // then, which a plain delete at the end would not.
    auto closeDialog = qScopeGuard([&dialog] { delete dialog.data(); });
    dialog->resize(900, 300);
    // Lays the widgets out immediately. Without it the new size would reach them only with a later
    // event, and the widths below would be the old ones.
    dialog->layout()->activate();
    QCOMPARE(dialog->buttonBox->width(), dialog->buttonBox->sizeHint().width());
    QCOMPARE(dialog->reloadButton->width(), dialog->reloadButton->sizeHint().width());
    // Close ends flush with the list above it, so the extra width has gone into the spacer and not
    // to the right of the button.
    QCOMPARE(dialog->buttonBox->geometry().right(), dialog->serversTreeView->geometry().right());
}

void GeneralPagesTest::designNothingStored() {
    auto* page = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    QCOMPARE(page->objectName(), QStringLiteral("guiSetupDialog"));
    QCOMPARE(page->name(), QStringLiteral("Design"));
    QCOMPARE(page->description(), QStringLiteral("Configure the Design of Vocamesh"));
    QCOMPARE(page->styleComboBox->currentIndex(), 0);
    QCOMPARE(page->styleComboBox->itemText(0), QStringLiteral("System default"));
    QCOMPARE(page->styleSheetComboBox->currentIndex(), 0);
    // The data is what gets stored and the text is what is shown; for an icon pack both are the
    // folder name.
    QCOMPARE(page->iconPackComboBox->currentData().toString(), QStringLiteral("default"));
    QCOMPARE(page->iconPackComboBox->currentText(), QStringLiteral("default"));
    QVERIFY(page->expandLevelAllRadioButton->isChecked());
    QCOMPARE(page->opacitySlider->value(), 100);
    QVERIFY(!page->hasChanged());
}

void GeneralPagesTest::styleSheetList() {
    // The red sheets exist only as companions for single platforms, with no red.qss beside them,
    // so red must not appear in the list at all.
    for (const char* name : {"blue_chat.qss", "blue_linux.qss", "red_win.qss", "red_mac.qss", "red_vista.qss",
                             "default.qss", "green.qss", "notes.txt"})
        m_folders->programFile(QStringLiteral("styles/") + QLatin1String(name));
    // Has the same base name as the program's own sheet, which makes the duplicate that the
    // expected list contains.
    m_folders->configFile(QStringLiteral("styles/blue.qss"));
    m_folders->configFile(QStringLiteral("styles/mine.qss"));
    // A folder and a pipe whose names end in .qss check that the list takes regular files, not
    // just matching names.
    QDir().mkpath(m_folders->program() + QStringLiteral("styles/folder.qss"));
    QVERIFY(makeFifo(m_folders->program() + QStringLiteral("styles/fifo.qss")));
    auto* page = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    // The program's sheets, then the configuration folder's: a name in both
    // is offered twice; companions and "default" are not offered.
    QCOMPARE(comboTexts(page->styleSheetComboBox),
             (QStringList{QStringLiteral("System default"), QStringLiteral("blue"), QStringLiteral("green"),
                          QStringLiteral("blue"), QStringLiteral("mine")}));
    // System default carries the data default, which is also the base name of the sheet that is
    // left out; offering both would give two rows with the same data.
    QCOMPARE(comboData(page->styleSheetComboBox),
             (QStringList{QStringLiteral("default"), QStringLiteral("blue"), QStringLiteral("green"),
                          QStringLiteral("blue"), QStringLiteral("mine")}));
}

void GeneralPagesTest::iconPackList() {
    // Folders that must not count as packs: one without pictures, the two flag folders, one whose
    // only picture is a pipe, and one where a folder has the name of a picture.
    m_folders->programFile(QStringLiteral("gfx/empty/readme.txt"));
    m_folders->programFile(QStringLiteral("gfx/countries/de.png"));
    m_folders->programFile(QStringLiteral("gfx/customCountries/de.png"));
    QDir().mkpath(m_folders->program() + QStringLiteral("gfx/fifo"));
    QVERIFY(makeFifo(m_folders->program() + QStringLiteral("gfx/fifo/16x16_x.png")));
    QDir().mkpath(m_folders->program() + QStringLiteral("gfx/dir/sub.png"));
    auto* page = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    const QStringList data = comboData(page->iconPackComboBox);
    // Compared as sets, so this check does not depend on the order of the packs.
    QCOMPARE(QSet<QString>(data.cbegin(), data.cend()), (QSet<QString>{QStringLiteral("default"), QStringLiteral("other")}));
}

void GeneralPagesTest::styleNoticesInOneBox() {
    const QStringList styles = QStyleFactory::keys();
    // Starts from a named style, since going back to the system default is a change only then. The
    // style must be stored before the page is built.
    db()->setValue(kApplication, QStringLiteral("QtStyle"), styles.first());
    auto* page = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    QCOMPARE(page->styleComboBox->currentIndex(), 1);
    // Kept for the comparison after apply, because a return to the default style must not touch
    // the running one.
    const QString before = QApplication::style()->name();
    page->styleComboBox->setCurrentIndex(0);
    page->iconPackComboBox->setCurrentIndex(page->iconPackComboBox->findData(QStringLiteral("other")));
    emit page->iconPackComboBox->activated(page->iconPackComboBox->currentIndex());
    QVERIFY(page->hasChanged());
    page->apply();
    // Both texts share one box, separated by a line break.
    QCOMPARE(m_prompts->notices,
             QStringList{QStringLiteral("Information|Vocamesh will reset to the default style on the next restart.\n"
                                        "Vocamesh will use the selected icon pack on the next restart.")});
    // The running style stays until the restart.
    QCOMPARE(QApplication::style()->name(), before);
    // -1 stands for the system default in the table, while row 0 stands for it in the list.
    QCOMPARE(storedText(QStringLiteral("QtStyle")), QStringLiteral("-1"));
    QCOMPARE(storedText(QStringLiteral("IconPack")), QStringLiteral("other"));
    page->apply();
    QCOMPARE(m_prompts->notices.size(), 1);
    qApp->setStyleSheet(QString());
}

void GeneralPagesTest::expandOwnChannelDisablesTheLevel() {
    auto* page = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    QVERIFY(page->expandLevelSpinBox->isEnabled());
    page->expandLevelOwnRadioButton->click();
    // The level has no meaning while just the own channel is expanded, so box and label are
    // disabled together.
    QVERIFY(!page->expandLevelSpinBox->isEnabled());
    QVERIFY(!page->expandLevelLabel->isEnabled());
    QVERIFY(page->hasChanged());
    page->expandLevelAllRadioButton->click();
    QVERIFY(page->expandLevelSpinBox->isEnabled());
    QVERIFY(page->expandLevelLabel->isEnabled());
    // Going back to the first choice clears the change. The state comes from comparing the
    // controls with the stored values, not from remembering that something was clicked.
    QVERIFY(!page->hasChanged());
}

void GeneralPagesTest::opacityPreviewsBeforeApply() {
    MainWindow* window = m_window->window;
    auto* page = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    page->opacitySlider->setValue(20);
    QVERIFY(qAbs(window->windowOpacity() - 0.2) < 0.01);
    // Moving the slider changes the window but writes nothing; the table is left to apply.
    QCOMPARE(storedText(QStringLiteral("WindowOpacity")), QStringLiteral("<none>"));
    page->opacitySlider->setValue(0);
    // The slider's range begins at 20, so Qt turns 0 into 20. This keeps a user from making the
    // window invisible.
    QCOMPARE(page->opacitySlider->value(), 20);
    // Puts back the opacity from the settings. With none stored that is 100, so the window is
    // fully opaque again.
    page->restore();
    QVERIFY(qAbs(window->windowOpacity() - 1.0) < 0.01);
}

void GeneralPagesTest::hostileStoredValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("storedAfter");
    // An unknown style falls back to row 0 for display, but the stored text is kept as it was.
    QTest::newRow("QtStyle path") << "QtStyle" << "../x" << "styleComboBox" << "0" << "../x";
    QTest::newRow("QtStyle index past the list") << "QtStyle" << "99" << "styleComboBox" << "0" << "99";
    // A style sheet that is not offered is removed from the table, unlike the style and icon pack
    // rows here.
    QTest::newRow("QtStyleSheet path") << "QtStyleSheet" << "../../etc/passwd" << "styleSheetComboBox" << "0"
                                       << "<none>";
    QTest::newRow("IconPack with slash") << "IconPack" << "../other" << "iconPackComboBox" << "0" << "../other";
    // -5 is a number below the range and ends at its lower bound of 20, whereas abc two rows
    // further is no number and gives the default of 100.
    QTest::newRow("WindowOpacity below") << "WindowOpacity" << "-5" << "opacitySlider" << "20" << "-5";
    QTest::newRow("WindowOpacity huge") << "WindowOpacity" << "1e9" << "opacitySlider" << "100" << "1e9";
    QTest::newRow("WindowOpacity text") << "WindowOpacity" << "abc" << "opacitySlider" << "100" << "abc";
    QTest::newRow("TreeExpandLevel text") << "TreeExpandLevel" << "<b>9</b>" << "expandLevelSpinBox" << "0"
                                          << "<b>9</b>";
    // The control column is empty, so the check of the widget is skipped and what remains is that
    // the stored code is gone.
    QTest::newRow("Language path") << "Language" << "../../x" << "" << "" << "<none>";
}

void GeneralPagesTest::hostileStoredValues() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    QFETCH(QString, storedAfter);
    // Stored before the page exists, because the value has to be met while the page is being
    // built.
    db()->setValue(kApplication, key, value);
    QWidget* page = makePage(key == QLatin1String("Language") ? QStringLiteral("application") : QStringLiteral("design"));
    if (!control.isEmpty()) {
        QWidget* widget = page->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        // A widget matches at most one of the three casts, so one comparison runs for each row.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) QCOMPARE(QString::number(combo->currentIndex()), shown);
        if (auto* slider = qobject_cast<QSlider*>(widget)) QCOMPARE(QString::number(slider->value()), shown);
        if (auto* spin = qobject_cast<QSpinBox*>(widget)) QCOMPARE(QString::number(spin->value()), shown);
    }
    // Only the style sheet and the language that are not offered are
    // forgotten; nothing else is rewritten by showing the page.
    QCOMPARE(storedText(key), storedAfter);
    // Stored text is never shown as markup or a file: every list entry is
    // one the page found itself.
    for (QComboBox* box : page->findChildren<QComboBox*>())
        for (const QString& text : comboTexts(box)) QVERIFY2(!text.contains(QLatin1Char('/')), qPrintable(text));
    // The window stays visible whatever the stored opacity says.
    QVERIFY(m_window->window->windowOpacity() >= 0.2 - 0.01);
}

void GeneralPagesTest::hostileOpacityAtStartUp() {
    // The window reads its opacity while it is built, so the old one has to go before the value is
    // stored. Assigning a new window directly would also build it while the old one still lived.
    m_window.reset();
    db()->setValue(kApplication, QStringLiteral("WindowOpacity"), QStringLiteral("-5"));
    m_window = std::make_unique<opttest::WindowFixture>();
    // The lower bound holds without the Design page: -5 gives 0.2, the same as the slider's
    // minimum.
    QVERIFY(qAbs(m_window->window->windowOpacity() - 0.2) < 0.01);
    m_window.reset();
    db()->setValue(kApplication, QStringLiteral("WindowOpacity"), QStringLiteral("abc"));
    m_window = std::make_unique<opttest::WindowFixture>();
    // Text that is no number counts as nothing stored, and the window is opaque.
    QVERIFY(qAbs(m_window->window->windowOpacity() - 1.0) < 0.01);
}

// Tests the tool that the next test relies on. A watch that never reported anything would let that
// test pass for no reason.
void GeneralPagesTest::fifoWatchSeesAStuckReader() {
    const QString fifo = m_folders->program() + QStringLiteral("stuck.fifo");
    QVERIFY(makeFifo(fifo));
    // Has to be set up before the open below, which would otherwise wait for a writer without end.
    opttest::FifoWatch watch({fifo});
    // This reader would block for good without the watch.
    QFile file(fifo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    file.readAll();
    // The report may arrive a little after the read, so the condition is polled for up to five
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(watch.readerSeen(), 5000);
}

void GeneralPagesTest::fifosAreNeverOpened() {
    // One pipe for each place that reads files: two companions of the blue sheet, a sheet of its
    // own, a translation and a picture in an icon pack.
    const QStringList fifos{m_folders->program() + QStringLiteral("styles/blue_linux.qss"),
                            m_folders->program() + QStringLiteral("styles/blue_chat.qss"),
                            m_folders->program() + QStringLiteral("styles/fifo.qss"),
                            m_folders->program() + QStringLiteral("translations/tiral_it.qm"),
                            m_folders->program() + QStringLiteral("gfx/default/16x16_fifo.png")};
    for (const QString& fifo : fifos) QVERIFY2(makeFifo(fifo), qPrintable(fifo));
    // The watch takes the paths after the pipes have been made, and before any page gets a chance
    // to look at them.
    opttest::FifoWatch watch(fifos);
    // A folder named like a translation is not one.
    QDir().mkpath(m_folders->program() + QStringLiteral("translations/tiral_fr.qm"));

    auto* application = static_cast<ApplicationSetup*>(makePage(QStringLiteral("application")));
    // Neither the Italian pipe nor the French folder adds a language.
    QCOMPARE(comboTexts(application->languageComboBox),
             (QStringList{QStringLiteral("System Default"), QStringLiteral("English"), QStringLiteral("German")}));
    application->apply();
    auto* design = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    design->styleSheetComboBox->setCurrentIndex(design->styleSheetComboBox->findData(QStringLiteral("blue")));
    // Sent by hand for the same reason as in roundTrip: choosing by code does not emit it.
    emit design->styleSheetComboBox->activated(design->styleSheetComboBox->currentIndex());
    // The sheet loads without its companion, which is no regular file.
    design->apply();
    // The mark from blue.qss shows that the main sheet was applied, although blue_linux.qss beside
    // it is a pipe.
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("#123456")));
    // The chat tabs' style of the same name.
    {
        ChatSettings settings;
        // The tab looks for the chat companion of the style, which is a pipe here, so this covers
        // a second loader beside the Design page.
        ChatTab tab(ChatTabSpecifier{1, 3, 0, {}, {}}, &settings, nullptr);
        tab.setChatStyle(QStringLiteral("blue"));
    }
    // Gives a late reader time to show up; a check made at once could miss it.
    QTest::qWait(100);
    QVERIFY(!watch.readerSeen());
    qApp->setStyleSheet(QString());
}

void GeneralPagesTest::tenThousandStyleSheets() {
    QDir().mkpath(m_folders->config() + QStringLiteral("styles"));
    // The files stay empty, since the list goes by their names. Each QFile closes its file at the
    // end of its round, so the number of open files does not grow.
    for (int i = 0; i < 10000; ++i) {
        QFile file(m_folders->config() + QStringLiteral("styles/s%1.qss").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    db()->setValue(kApplication, QStringLiteral("QtStyleSheet"), QStringLiteral("s5000"));
    auto* page = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    // One entry for System default, one for the program's blue sheet and 10000 from the
    // configuration folder.
    QCOMPARE(page->styleSheetComboBox->count(), 1 + 1 + 10000);
    // The stored sheet is found by its name, wherever sorting puts it among the others.
    QCOMPARE(page->styleSheetComboBox->currentData().toString(), QStringLiteral("s5000"));
    QVERIFY(!page->hasChanged());
}

void GeneralPagesTest::builderPutsThePagesInTheirRows() {
    auto sound = std::make_shared<opttest::SoundPagesDouble>();
    sound->makePages = true;
    // The sound pages come from a replaceable provider, which has to be in place before the
    // options window is built and asks for them.
    OptionsSoundPages::setCurrent(sound);
    MainWindow* window = m_window->window;
    QPointer<OptionsDialog> dialog = qobject_cast<OptionsDialog*>(window->optionsDialog());
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), window);
    QVERIFY(dialog->windowFlags() & Qt::WindowSystemMenuHint);
    // The rows in the list's order, as far as their pages are there.
    const QStringList order{QStringLiteral("applicationSetup"),         QStringLiteral("guiSetupDialog"),
                            QStringLiteral("downloadSetupDialog"),      QStringLiteral("securitySetupDialog"),
                            QStringLiteral("playbackSoundSetupDialog"), QStringLiteral("captureSoundSetupDialog"),
                            QStringLiteral("chatSetupDialog"),          QStringLiteral("WhisperSetup"),
                            QStringLiteral("HotkeysSetup"),             QStringLiteral("MessagesSetup"),
                            QStringLiteral("NotificationsSetup")};
    QStringList names;
    for (AbstractOptionsPage* page : dialog->pages()) names << page->objectName();
    // Starting at -1 does two jobs. The first known page passes with any row from 0 on, and a page
    // missing from the list gives -1, which is never greater than last and so fails as well.
    int last = -1;
    for (const QString& name : std::as_const(names)) {
        const int at = order.indexOf(name);
        QVERIFY2(at > last, qPrintable(names.join(QLatin1Char(' '))));
        last = at;
    }
    // The loop above accepts missing pages, so the ones that have to exist are checked by name.
    for (const char* needed : {"applicationSetup", "guiSetupDialog", "playbackSoundSetupDialog",
                               "captureSoundSetupDialog", "HotkeysSetup"})
        QVERIFY2(names.contains(QLatin1String(needed)), needed);
    // The same window on the next request.
    QCOMPARE(window->optionsDialog(), dialog.data());
    // The window also remembers the Hotkeys page directly; that pointer must follow the life of
    // the dialog, as the checks further down show.
    QVERIFY(window->hotkeysOptionsPage() != nullptr);
    QCOMPARE(window->hotkeysOptionsPage()->objectName(), QStringLiteral("HotkeysSetup"));

    window->showHotkeySetup();
    QCOMPARE(dialog->currentPage()->objectName(), QStringLiteral("HotkeysSetup"));
    // The message dialog's Setup: profiles first, then the page.
    sound->calls.clear();
    // Selects a profile on both sound pages and then shows a page. As the capture page is the one
    // left in front, a playback profile alone is not what decides the view.
    OptionsDialogBuilder::selectSoundProfiles(window, QStringLiteral("Speakers"), QStringLiteral("Headset"));
    QVERIFY(sound->calls.contains(QStringLiteral("profile playbackSoundSetupDialog Speakers")));
    QVERIFY(sound->calls.contains(QStringLiteral("profile captureSoundSetupDialog Headset")));
    QCOMPARE(dialog->currentPage()->objectName(), QStringLiteral("captureSoundSetupDialog"));

    // Closed: the window forgets it and its Hotkeys page, and builds anew.
    dialog->reject();
    // Closing may delete the dialog only once control is back in the event loop, so the test waits
    // for the guarded pointer to turn null.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    QVERIFY(window->hotkeysOptionsPage() == nullptr);
    QPointer<QDialog> again = window->optionsDialog();
    QVERIFY(again != nullptr);
    // Deleting the dialog directly, without closing it, must make the window forget the Hotkeys
    // page too.
    delete again.data();
    QVERIFY(window->hotkeysOptionsPage() == nullptr);
    // The provider is global; left in place it would add its pages to the options window of later
    // tests.
    OptionsSoundPages::setCurrent(nullptr);
}

// The microphone switch and the opacity slider act on the window before
// apply; Cancel in the options window puts the window back to the stored
// values (the window stayed 30 % opaque until the next start before).
void GeneralPagesTest::cancelPutsThePreviewsBack() {
    auto sound = std::make_shared<opttest::SoundPagesDouble>();
    sound->makePages = true;
    OptionsSoundPages::setCurrent(sound);
    // Its destructor removes the provider on every way out, including the early return of a failed
    // check.
    struct Reset {
        ~Reset() { OptionsSoundPages::setCurrent(nullptr); }
    } reset;
    MainWindow* window = m_window->window;
    QPointer<OptionsDialog> dialog = qobject_cast<OptionsDialog*>(window->optionsDialog());
    QVERIFY(dialog != nullptr);
    // Both pages are found inside the dialog by type. They belong to it, so they are not added to
    // m_pages and vanish with it.
    ApplicationSetup* application = dialog->findChild<ApplicationSetup*>();
    GUISetupDialog* design = dialog->findChild<GUISetupDialog*>();
    QVERIFY(application != nullptr && design != nullptr);
    QVERIFY(!window->activateMicOnServerTabSwitch());
    application->activateMicCheckBox->click();
    QVERIFY(window->activateMicOnServerTabSwitch());
    design->opacitySlider->setValue(30);
    QVERIFY(qAbs(window->windowOpacity() - 0.3) < 0.01);

    QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons != nullptr);
    buttons->button(QDialogButtonBox::Cancel)->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    // Nothing was ever stored, so the window returns to the default of 1.0 and not to some value
    // remembered from the slider.
    QVERIFY(qAbs(window->windowOpacity() - 1.0) < 0.01);
    QVERIFY(!window->activateMicOnServerTabSwitch());
    // The previews left no trace in the table; restoring the window by writing the old values
    // would show up here.
    QCOMPARE(storedText(QStringLiteral("WindowOpacity")), QStringLiteral("<none>"));
    QCOMPARE(storedText(QStringLiteral("ActivateMicCheckBox")), QStringLiteral("<none>"));
}

void GeneralPagesTest::warnWhenMutedFollowsTheWindow() {
    MainWindow* window = m_window->window;
    // Takes a function that yields the window, so it can be asked for the current one instead of
    // holding a pointer that might go stale.
    MainWindowSvOptions options([window] { return window; });
    QVERIFY(options.warnWhenMuted());
    auto* page = static_cast<ApplicationSetup*>(makePage(QStringLiteral("application")));
    page->talkWhileMutedCheckBox->click();
    // Not before apply.
    QVERIFY(options.warnWhenMuted());
    page->apply();
    // Applying reaches the window, and the options object reports the new state without being
    // told.
    QVERIFY(!options.warnWhenMuted());
    window->setWarnWhenMuted(true);
    QVERIFY(options.warnWhenMuted());
    // Without a window: the stored switch.
    MainWindowSvOptions alone([] { return static_cast<MainWindow*>(nullptr); });
    // The window was just set to true while the table still holds the false from apply. Getting
    // false therefore proves that the answer comes from the table.
    QVERIFY(!alone.warnWhenMuted());
}

void GeneralPagesTest::autostartEntryFollowsEveryApply() {
    auto* page = static_cast<ApplicationSetup*>(makePage(QStringLiteral("application")));
    page->autostartCheckBox->click();
    page->apply();
    QFile entry(SettingsAutostart::filePath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // The entry has to name the running program, since that is what the desktop will start.
    QVERIFY(QString::fromUtf8(entry.readAll()).contains(QCoreApplication::applicationFilePath()));
    entry.close();
    // A later apply writes the entry again, with the program's path of now.
    QVERIFY(QFile::remove(SettingsAutostart::filePath()));
    // Nothing was edited since the last apply, yet the missing entry must come back; a page that
    // skipped unchanged settings would leave it missing.
    page->apply();
    QVERIFY(SettingsAutostart::exists());
    page->autostartCheckBox->click();
    page->apply();
    // Switching off deletes the file, while the table keeps an explicit false.
    QVERIFY(!SettingsAutostart::exists());
    QCOMPARE(storedText(QStringLiteral("Autostart")), QStringLiteral("false"));
}

void GeneralPagesTest::designChangeStateRecomputedWhenShown() {
    auto* page = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    QVERIFY(!page->hasChanged());
    // Another window stored a value the page shows differently.
    db()->setValue(kApplication, QStringLiteral("EnableCountryFlags"), true);
    // The change state is kept from the last check and not worked out on each call, so the new
    // stored value goes unnoticed until the page is shown.
    QVERIFY(!page->hasChanged());
    page->show();
    // The table now says true and the box false. The page counts this as a change, although the
    // user touched nothing.
    QVERIFY(page->hasChanged());
    page->restore();
    // restore takes over the value stored meanwhile, so the difference ends in favour of the
    // table.
    QVERIFY(page->enableCountryFlagCheckBox->isChecked());
    QVERIFY(!page->hasChanged());
}

void GeneralPagesTest::addonsLinksGoThroughTheLinkOpener() {
    QList<QUrl> opened;
    // Records the addresses instead of starting a browser, and returns true as if the desktop had
    // accepted them.
    LinkOpener::setDesktopOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    auto* application = static_cast<ApplicationSetup*>(makePage(QStringLiteral("application")));
    auto* design = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    // With external links left on, the label would open them itself and go past the link opener.
    QVERIFY(!application->label->openExternalLinks());
    QVERIFY(!design->label_4->openExternalLinks());
    QVERIFY(application->label->text().contains(QStringLiteral("Get more translations")));
    // The label holds rich text, so the ampersand is compared in its escaped form.
    QVERIFY(design->label_4->text().contains(QStringLiteral("Get more stylesheets &amp; icons")));
    emit application->label->linkActivated(QStringLiteral("https://www.vocamesh.com/addons"));
    emit design->label_4->linkActivated(QStringLiteral("javascript:alert(1)"));
    // The recording function refers to a local list, so it must be removed before the function
    // ends. Doing so before the comparison also covers the case where that fails.
    LinkOpener::resetToDefaults();
    // The refused scheme never reaches the desktop.
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.vocamesh.com/addons"))});
}

void GeneralPagesTest::designPageGoneDuringItsNotice() {
    QPointer<GUISetupDialog> page = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    page->iconPackComboBox->setCurrentIndex(page->iconPackComboBox->findData(QStringLiteral("other")));
    // Deletes the page while its own apply is still waiting in the notice. After the box returns,
    // apply may therefore not touch any member of the page. The lambda holds a copy of the guarded
    // pointer.
    m_prompts->onNotice = [page] { delete page.data(); };
    page->apply();
    m_prompts->onNotice = {};
    // Shows that the deletion really happened during apply; cleanup then meets a null entry and
    // skips it.
    QVERIFY(page.isNull());
    QCOMPARE(m_prompts->notices.size(), 1);
    // What was settled before the notice stays.
    QCOMPARE(storedText(QStringLiteral("IconPack")), QStringLiteral("other"));
}

void GeneralPagesTest::styleStoredByNameOrOldIndex_data() {
    const QStringList styles = QStyleFactory::keys();
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("row");
    QTest::newRow("system default") << "-1" << 0;
    // An index counts the styles from 0, while row 0 of the list is the system default, so the row
    // is the index plus 1. With three styles, a stored 2 means the last one and gives row 3.
    QTest::newRow("older index of the first style") << "0" << 1;
    QTest::newRow("older index of the last style") << QString::number(styles.size() - 1) << int(styles.size());
    QTest::newRow("name") << styles.last() << int(styles.size());
    // Names are matched without regard to case, so a name stored in capitals still finds its
    // style.
    QTest::newRow("name in other case") << styles.first().toUpper() << 1;
    // A name that the platform does not offer shows as the system default, the same as an empty
    // value.
    QTest::newRow("unknown name") << "NoSuchStyle" << 0;
    QTest::newRow("empty") << "" << 0;
}

void GeneralPagesTest::styleStoredByNameOrOldIndex() {
    QFETCH(QString, stored);
    QFETCH(int, row);
    db()->setValue(kApplication, QStringLiteral("QtStyle"), stored);
    auto* page = static_cast<GUISetupDialog*>(makePage(QStringLiteral("design")));
    // Both the page's own reading of the table and the row it shows are checked, so a list that
    // was filled or selected differently would be noticed.
    QCOMPARE(page->storedStyleRow(), row);
    QCOMPARE(page->styleComboBox->currentIndex(), row);
    // An older index or an unknown name is not an edit. The page must not report a change just
    // because the stored form differs from what it would write today.
    QVERIFY(!page->hasChanged());
}

// Creates the QApplication that the window and pages need and runs the class. The moc file is
// included after it because the class is declared in this source file.
QTEST_MAIN(GeneralPagesTest)
#include "tst_generalpages.moc"
