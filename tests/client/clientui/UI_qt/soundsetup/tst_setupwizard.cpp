// The setup wizard in the real main window on a real settings file: the
// first start opens it once the update check is done, each page stores
// what it asks for when it is left with Next (nickname at the identity
// seam, the microphone mode in the capture profile, the voice level, the
// sound pack), Cancel asks at the first start only, Finish opens what the
// last page's boxes ask for, and the default hotkey profile is bound while
// the wizard is open. Texts from outside (pack names, profile names) are
// shown as text.
//
// The slots walk one wizard from the first start through its pages and run
// in their declared order; the later ones open the wizard from the menu.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/serverviewhotkeys.h"
#include "hotkeys/setup/hotkeypushbutton.h"
#include "serverview/serverview.h"
#include "soundsetup/pttorvadtestmodepage.h"
#include "soundsetup/soundpackpage.h"
#include "soundsetup/vadcontrol.h"
#include "wizardfixture.h"

namespace {

// Runs the real main window and setup wizard against a temporary settings directory, with doubles
// for what lies outside: update check, prompts, identities, sound packs, bookmarks and links. Up
// to finishWithOnlyTheServerList the slots share one first-start wizard, each beginning on the
// page the previous one left; after that each slot opens its own from the menu and closes it.
// Results are checked where they end up, in the stored records and in what the doubles noted, as
// well as on the pages. The settings must be written before the window is started.
const QString kProfiles = QStringLiteral("Profiles");
const QString kPreProcessing = QStringLiteral("Capture/Default/PreProcessing");

// Reads the database afresh on each call, so a test sees what was really stored and not what a
// page holds in memory. An absent key is treated as an empty text.
SettingsHash storedRecord(const QString& key) {
    return mapFromSetting(SettingsDatabase::instance()->getValue(kProfiles, key, QString()));
}

}  // namespace

// Most of the early slots cannot be run alone, because they need the page the slot before them
// reached: cancelAtTheFirstStartAsks moves to page 1, where the nickname slots expect to be, and
// nicknameNextStoresAtTheIdentitySeam moves on to page 2. A new slot has to leave the wizard on
// the page its successor expects.
class TstSetupWizard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void firstStartWaitsForTheUpdateCheck();
    void cancelAtTheFirstStartAsks();
    void nicknameNeedsThreeCharacters_data();
    void nicknameNeedsThreeCharacters();
    void nicknameNextStoresAtTheIdentitySeam();
    void modePageShowsTheStoredChoice();
    void modeNextStoresOnlyTheChoice();
    void testPageRunsAtOnceAndStoresTheLevel();
    void keyBindingsPageOffersMicrophoneMuteWithVoiceActivation();
    void soundPackNamesAreText();
    void soundPackChoiceStoresAtOnce();
    void soundPackTestButtons();
    void readyPageLinkGoesThroughTheLinkOpener();
    void finishWithOnlyTheServerList();
    void menuWizardClosesWithoutAsking();
    void pushToTalkKeyNamesAreText();
    void welcomeHintNamesTheDefaultHotkeyProfile_data();
    void welcomeHintNamesTheDefaultHotkeyProfile();
    void defaultHotkeyProfileIsBoundWhileTheWizardIsOpen();
    void pushToTalkKeyRecordedInTheSameRunIsBound();
    void noHotkeysKeepsTheHotkeyButtonsDisabled();

private:
    // Null while no wizard is open. It is looked up on each call, so it follows the wizard as it
    // is closed and opened again.
    SetupWizard* wizard() const { return SetupWizard::getSetupWizard(); }
    // Needs an open wizard, since the result of wizard() is used unchecked.
    QAbstractButton* button(QWizard::WizardButton which) const { return wizard()->button(which); }
    // Opens the wizard from the menu; null when none appeared.
    SetupWizard* openFromMenu();
    // True when no wizard is left, also when there was none to begin with. At a first start the
    // reject asks a question, so an answer of Yes has to be queued in the prompts before the call.
    bool closeWizard();

    QTemporaryDir m_config;
    wizardfixture::Doubles m_doubles;
    // Deleted by hand in cleanupTestCase, while the doubles it was started with still exist. The
    // QPointer turns null if the window goes away earlier, which makes that delete harmless.
    QPointer<MainWindow> m_window;
    // Borrowed from the window's tab manager and not deleted here.
    ServerView* m_view = nullptr;
    // Level and text of each line logged since the observer was installed, or since a test last
    // cleared the list.
    QList<QPair<int, QString>> m_log;
};

void TstSetupWizard::initTestCase() {
    QVERIFY(m_config.isValid());
    // Set before the first use of the settings database in this process, so that it opens in the
    // temporary directory and not in the user's own settings.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    SettingsDatabase* settings = SettingsDatabase::instance();
    QVERIFY(settings != nullptr);
    const QString in = m_config.filePath(QStringLiteral("in.wav"));
    // The capture profile stored below names this file as its input, which gives the microphone
    // test a signal without any sound hardware.
    QVERIFY(wizardfixture::writeBurstWav(in, 3, 300, 300));
    QVERIFY(settings->setValue(kProfiles, QStringLiteral("DefaultCaptureProfile"), QStringLiteral("Default")));
    QVERIFY(settings->setValue(kProfiles, QStringLiteral("Capture/Default"),
                               QStringLiteral("Mode=file\nDevice=cap;pace=fast;file=") + in));
    // Continuous transmission with "vad" off: page 2 shows push-to-talk.
    QVERIFY(settings->setValue(kProfiles, kPreProcessing,
                               QStringLiteral("continous_transmission=true\nvad=false\nvoiceactivation_level=-20\n"
                                              "denoise=false\nagc=true")));
    QVERIFY(settings->setValue(kProfiles, QStringLiteral("DefaultPlaybackProfile"), QStringLiteral("Default")));
    QVERIFY(settings->setValue(kProfiles, QStringLiteral("Playback/Default"),
                               QStringLiteral("Mode=file\nDevice=play;pace=fast;file=") +
                                   m_config.filePath(QStringLiteral("out.wav"))));
    QVERIFY(settings->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"),
                               QStringLiteral("Default")));
    // The profile exists but holds no hotkeys, which is why the buttons read "No Hotkey Assigned"
    // later on.
    QVERIFY(settings->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Default"), QString()));
    // Names with markup in them: a label that took them for rich text would show bold text and an
    // image in place of these characters.
    m_doubles.packs->names = {{QStringLiteral("default"), QStringLiteral("<b>Female</b> <img src=/dev/zero>")},
                              {QStringLiteral("default_male"), QStringLiteral("Male & <i>deep</i>")}};
    // Installed before the window is started, so lines from its start-up are caught too. The
    // lambda holds this object, therefore cleanupTestCase has to take it out again.
    uilog::setObserverForTesting([this](int level, const QString& text, const QString&) { m_log.append({level, text}); });

    m_window = wizardfixture::start(m_doubles);
    QVERIFY(m_window != nullptr);
    m_window->show();
    auto* tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(tabs != nullptr);
    // The tab that is current at start-up; modeNextStoresOnlyTheChoice uses it to see whether a
    // change of mode reaches the open tab.
    m_view = tabs->getCurrentServerView();
    QVERIFY(m_view != nullptr);
}

void TstSetupWizard::cleanupTestCase() {
    // The normal course leaves no wizard open. If a slot failed half way, the one still open may
    // be the first-start wizard, which asks before it closes, so the Yes is queued first.
    if (wizard() != nullptr) {
        m_doubles.prompts.answers = {QMessageBox::Yes};
        closeWizard();
    }
    // The hooks are global while the objects behind them belong to this test, so they are reset
    // before the test object goes away.
    uilog::setObserverForTesting({});
    DialogPrompts::setCurrent(nullptr);
    LinkOpener::resetToDefaults();
    delete m_window.data();
}

SetupWizard* TstSetupWizard::openFromMenu() {
    m_window->onSetupWizard();
    return wizard();
}

bool TstSetupWizard::closeWizard() {
    // Watches the object itself: the pointer turns null when the wizard is deleted, not when it is
    // merely hidden.
    QPointer<SetupWizard> open = wizard();
    if (!open) return true;
    open->reject();
    // The deletion may come later through the event loop, so it is waited for with events running.
    // If the wizard refuses to close, this gives false after ten seconds.
    return QTest::qWaitFor([&] { return open.isNull(); }, 10000);
}

void TstSetupWizard::firstStartWaitsForTheUpdateCheck() {
    // The window starts its update check shortly after it is built; until
    // it is done there is no wizard, and links wait.
    QVERIFY(QTest::qWaitFor([this] { return m_doubles.updater->checks == 1; }, 10000));
    QVERIFY(wizard() == nullptr);
    QVERIFY(!m_window->readyForRequests());
    // A question still open then (as the plug-in file type's at a first
    // start) keeps the modal wizard back until it is answered.
    auto* question = new QMessageBox(QMessageBox::Information, QStringLiteral("Information"), QStringLiteral("?"));
    // Closing it further down also deletes it, so there is no delete in this function.
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::ApplicationModal);
    question->show();
    // Makes sure the question really is the active modal window; otherwise the wait below would
    // prove nothing about holding the wizard back.
    QCOMPARE(QApplication::activeModalWidget(), question);
    // The double keeps the end of the check back until this call, which lets the test decide when
    // the window learns that the check is done.
    m_doubles.updater->pending();
    // There is no signal for a wizard that does not appear, so the event loop gets half a second
    // in which a wrongly opened one would show up.
    QTest::qWait(500);
    QVERIFY(wizard() == nullptr);
    QVERIFY(!m_window->readyForRequests());
    question->close();
    QVERIFY(QTest::qWaitFor([this] { return wizard() != nullptr; }, 10000));
    QVERIFY(wizard()->isVisible());
    QVERIFY(wizard()->isFirstStart());
    QVERIFY(wizard()->isModal());
    QCOMPARE(wizard()->objectName(), QStringLiteral("SetupWizard"));
    QCOMPARE(wizard()->wizardStyle(), QWizard::ModernStyle);
    QCOMPARE(wizard()->size(), QSize(500, 450));
    QCOMPARE(wizard()->captureProfileName(), QStringLiteral("Default"));
    // These ids are the numbers the later slots compare with currentId(): the nickname is asked
    // for on 1, the mode on 2, the test runs on 3, the hotkeys are on 4, the sound pack on 5 and
    // the last page is 6.
    QCOMPARE(wizard()->pageIds(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    QVERIFY(!wizard()->pixmap(QWizard::BannerPixmap).isNull());
    QVERIFY(!wizard()->page(0)->pixmap(QWizard::WatermarkPixmap).isNull());
    // The update check is over by now, but the window still holds requests back because the wizard
    // is open.
    QVERIFY(!m_window->readyForRequests());
    // The bookmarks menu of a first start waits for the wizard.
    QCOMPARE(m_doubles.bookmarks->menuRebuilds, 0);
}

void TstSetupWizard::cancelAtTheFirstStartAsks() {
    QPointer<SetupWizard> open = wizard();
    QVERIFY(open);
    // Goes to page 1 first, so the check at the end can tell a wizard that stayed where it was
    // from one that started over.
    open->next();
    QCOMPARE(open->currentId(), 1);
    m_doubles.prompts.answers = {QMessageBox::No};
    open->reject();
    QCOMPARE(m_doubles.prompts.asked.size(), 1);
    QCOMPARE(m_doubles.prompts.asked.first().title, QStringLiteral("Confirmation"));
    QVERIFY(m_doubles.prompts.asked.first().text.contains(QStringLiteral("abort the setup wizard")));
    QCOMPARE(m_doubles.prompts.asked.first().defaultButton, QMessageBox::Yes);
    // Lets a close that was only queued take effect before the wizard is checked for still being
    // there.
    QCoreApplication::processEvents();
    QVERIFY(open);
    QVERIFY(open->isVisible());
    QCOMPARE(open->currentId(), 1);
}

void TstSetupWizard::nicknameNeedsThreeCharacters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("complete");
    // The number of characters left in the field after typing.
    QTest::addColumn<int>("kept");
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("two") << QStringLiteral("ab") << false << 2;
    QTest::newRow("three") << QStringLiteral("abc") << true << 3;
    QTest::newRow("blanks count") << QStringLiteral("  a") << true << 3;
    // The field holds at most 30 characters: of the 31 typed the last is dropped, and the
    // shortened name is still complete.
    QTest::newRow("thirty-one") << QString(31, QLatin1Char('x')) << true << 30;
}

void TstSetupWizard::nicknameNeedsThreeCharacters() {
    QFETCH(QString, typed);
    QFETCH(bool, complete);
    QFETCH(int, kept);
    QCOMPARE(wizard()->currentId(), 1);
    auto* edit = wizard()->currentPage()->findChild<QLineEdit*>(QStringLiteral("nicknameLineEdit"));
    QVERIFY(edit != nullptr);
    // All rows use the same field of the same open page, so the text of the row before has to go
    // first.
    edit->clear();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text().size(), kept);
    QCOMPARE(button(QWizard::NextButton)->isEnabled(), complete);
    auto* tooShort = wizard()->currentPage()->findChild<QLabel*>(QStringLiteral("tooShortLabel"));
    QVERIFY(tooShort != nullptr);
    // isVisibleTo asks whether the label would show when the page does, so the result does not
    // depend on the window being on screen.
    QCOMPARE(tooShort->isVisibleTo(wizard()->currentPage()), !complete);
}

void TstSetupWizard::nicknameNextStoresAtTheIdentitySeam() {
    auto* edit = wizard()->currentPage()->findChild<QLineEdit*>(QStringLiteral("nicknameLineEdit"));
    edit->setText(QStringLiteral("Marvin"));
    // Changing the text alone must not create anything; the identity is made when the page is left
    // with Next.
    QVERIFY(m_doubles.identities->identities.isEmpty());
    wizard()->next();
    QCOMPARE(wizard()->currentId(), 2);
    // No identity yet: the first one is made with the nickname.
    QCOMPARE(m_doubles.identities->created, QStringList{QStringLiteral("Marvin")});
    QCOMPARE(m_doubles.identities->nicknamesSet,
             (QList<QPair<QString, QString>>{{QStringLiteral("Marvin"), QString()}}));
}

void TstSetupWizard::modePageShowsTheStoredChoice() {
    QWizardPage* page = wizard()->currentPage();
    auto* ptt = page->findChild<QRadioButton*>(QStringLiteral("pttRadioButton"));
    auto* vad = page->findChild<QRadioButton*>(QStringLiteral("vadRadioButton"));
    auto* hotkey = page->findChild<HotkeyPushButton*>(QStringLiteral("pttHotkeyButton"));
    QVERIFY(ptt && vad && hotkey);
    // "vad" is false: push-to-talk, and without a hotkey Next waits.
    QVERIFY(ptt->isChecked());
    QVERIFY(hotkey->isEnabled());
    QCOMPARE(hotkey->text(), QStringLiteral("No Hotkey Assigned"));
    QCOMPARE(wizard()->pttHotkeyText(), QStringLiteral("No Hotkey Assigned"));
    QVERIFY(!button(QWizard::NextButton)->isEnabled());
    vad->click();
    QVERIFY(!hotkey->isEnabled());
    QVERIFY(button(QWizard::NextButton)->isEnabled());
    ptt->click();
    QVERIFY(hotkey->isEnabled());
    QVERIFY(!button(QWizard::NextButton)->isEnabled());
    // Leaves voice activation chosen for the next slot, which stores it with Next and expects
    // "vad" to be true.
    vad->click();
}

void TstSetupWizard::modeNextStoresOnlyTheChoice() {
    // Held down first, so that the check at the end sees a real change and not a state that was
    // never set.
    m_view->setPushToTalkHeld(true);
    wizard()->next();
    QCOMPARE(wizard()->currentId(), 3);
    const SettingsHash record = storedRecord(kPreProcessing);
    QCOMPARE(record.value(QStringLiteral("vad")).toString(), QStringLiteral("true"));
    // Only "vad" is stored: a profile in continuous transmission stays so
    // (continuous transmission wins over "vad").
    QCOMPARE(record.value(QStringLiteral("continous_transmission")).toString(), QStringLiteral("true"));
    // The rest of the record stays.
    QCOMPARE(record.value(QStringLiteral("voiceactivation_level")).toString(), QStringLiteral("-20"));
    QCOMPARE(record.value(QStringLiteral("denoise")).toString(), QStringLiteral("false"));
    QCOMPARE(record.value(QStringLiteral("agc")).toString(), QStringLiteral("true"));
    // The same five keys as seeded in initTestCase: the page neither dropped a key nor added one.
    QCOMPARE(record.size(), 5);
    // The current tab follows: voice activation holds no push-to-talk.
    QVERIFY(!m_view->isPushToTalkHeld());
}

void TstSetupWizard::testPageRunsAtOnceAndStoresTheLevel() {
    auto* page = qobject_cast<PttOrVadTestModePage*>(wizard()->currentPage());
    QVERIFY(page != nullptr);
    QVERIFY(page->isComplete());
    QVERIFY(page->subTitle().contains(QStringLiteral("Voice Activation Detection")));
    QVERIFY(page->subTitle().startsWith(QStringLiteral("<span style=\"color:white;\">")));
    QVERIFY(page->tipBox()->toPlainText().contains(QStringLiteral("corner of your systray")));
    // A first start tests at once, without the test button.
    QVERIFY(page->testHandlerId() != 0);
    QCOMPARE(page->vadControl()->vadLevel(), -20.0f);
    // The running test gates with the level the marker shows, not with the
    // one the control held before the stored level was loaded.
    char* gate = nullptr;
    // The library allocates the returned text and the caller has to free it with
    // vmxclient_freeMemory, so it is copied into a QString before that.
    QCOMPARE(vmxclient_getPreProcessorConfigValue(page->testHandlerId(), "voiceactivation_level", &gate), 0u);
    QVERIFY(gate != nullptr);
    const QString gateText = QString::fromUtf8(gate);
    vmxclient_freeMemory(gate);
    // Compared as a number, because the library may write the same level with a different count of
    // decimals.
    QCOMPARE(gateText.toFloat(), -20.0f);
    // Differs from the stored -20, so the record read after Next shows whether the page really
    // wrote the level.
    page->vadControl()->setVadLevel(-12.5f);
    wizard()->next();
    QCOMPARE(wizard()->currentId(), 4);
    // Leaving the page ends the test connection, which would otherwise keep the capture device in
    // use behind the later pages.
    QCOMPARE(page->testHandlerId(), uint64(0));
    const SettingsHash record = storedRecord(kPreProcessing);
    QCOMPARE(record.value(QStringLiteral("voiceactivation_level")).toString(), QStringLiteral("-12.5"));
    QCOMPARE(record.value(QStringLiteral("vad")).toString(), QStringLiteral("true"));
}

void TstSetupWizard::keyBindingsPageOffersMicrophoneMuteWithVoiceActivation() {
    auto* page = qobject_cast<OptionalPage*>(wizard()->currentPage());
    QVERIFY(page != nullptr);
    // Offered because voice activation was chosen on page 2 of this same wizard.
    QVERIFY(page->microphoneButton()->isVisibleTo(page));
    QVERIFY(page->microphoneLabel()->isVisibleTo(page));
    QVERIFY(page->speakerButton()->isVisibleTo(page));
    QCOMPARE(page->speakerButton()->text(), QStringLiteral("No Hotkey Assigned"));
    QCOMPARE(page->microphoneButton()->actionName(), QStringLiteral("Microphone"));
    QCOMPARE(page->speakerButton()->actionName(), QStringLiteral("Speaker"));
    QVERIFY(page->speakerButton()->isSetupWizard());
    wizard()->next();
    QCOMPARE(wizard()->currentId(), 5);
}

void TstSetupWizard::soundPackNamesAreText() {
    auto* page = qobject_cast<SoundPackPage*>(wizard()->currentPage());
    QVERIFY(page != nullptr);
    QCOMPARE(page->currentSoundPackLabel->textFormat(), Qt::PlainText);
    // The complete name including its angle brackets has to come back; together with the plain
    // text format this shows that nothing was stripped or interpreted.
    QCOMPARE(page->currentSoundPackLabel->text(), QStringLiteral("<b>Female</b> <img src=/dev/zero>"));
    QVERIFY(page->femaleSoundPackRadioButton->isChecked());
    // Its style sheets are ones the style understands: drawn without a warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Unknown property")));
    for (QWidget* w : {static_cast<QWidget*>(page->femaleSoundPackRadioButton),
                       static_cast<QWidget*>(page->currentSoundPackLabel)}) {
        // Setting the same sheet again and grabbing the widget makes the style parse and paint it
        // now, while the warning check above is active.
        w->setStyleSheet(w->styleSheet());
        w->grab();
    }
}

void TstSetupWizard::soundPackChoiceStoresAtOnce() {
    auto* page = qobject_cast<SoundPackPage*>(wizard()->currentPage());
    QVERIFY(page != nullptr);
    // Drops what was noted before, so the list compared below holds only what the clicks in this
    // slot caused.
    m_doubles.packs->changes.clear();
    page->maleSoundPackRadioButton->click();
    // Stored by the click itself, without Next. A user who cancels the wizard afterwards therefore
    // keeps the new pack.
    QCOMPARE(m_doubles.packs->changes, QStringList{QStringLiteral("default_male")});
    QCOMPARE(page->currentSoundPackLabel->text(), QStringLiteral("Male & <i>deep</i>"));
    // The pack in use already: nothing more is stored.
    page->maleSoundPackRadioButton->click();
    QCOMPARE(m_doubles.packs->changes.size(), 1);
    // A third pack in use: its name shows, the radio buttons stay.
    m_doubles.packs->current = QStringLiteral("speech");
    m_doubles.packs->names.insert(QStringLiteral("speech"), QStringLiteral("Speech"));
    page->initializePage();
    QCOMPARE(page->currentSoundPackLabel->text(), QStringLiteral("Speech"));
    QVERIFY(page->maleSoundPackRadioButton->isChecked());
    // The male button is still the checked one although a third pack is in use, so this click
    // changes the selection and stores the female pack.
    page->femaleSoundPackRadioButton->click();
    QCOMPARE(m_doubles.packs->changes.last(), QStringLiteral("default"));
}

void TstSetupWizard::soundPackTestButtons() {
    auto* page = qobject_cast<SoundPackPage*>(wizard()->currentPage());
    QVERIFY(page != nullptr);
    const QList<QToolButton*> buttons = page->findChildren<QToolButton*>();
    // Two packs with the examples 1 to 5 each, in line with exampleFile, which has no name for 6.
    QCOMPARE(buttons.size(), 10);
    for (QToolButton* b : buttons) QVERIFY(!b->icon().isNull());
    QCOMPARE(SoundPackPage::exampleFile(3), QStringLiteral("neutral_switched_awayfromcurrentchannel"));
    QCOMPARE(SoundPackPage::exampleFile(1), QStringLiteral("channel_switched"));
    QVERIFY(SoundPackPage::exampleFile(6).isEmpty());
    // The first click makes the page's own connection; later ones reuse it.
    QCOMPARE(page->testHandlerId(), uint64(0));
    page->findChild<QToolButton*>(QStringLiteral("testSoundButton_male_3"))->click();
    const uint64 first = page->testHandlerId();
    QVERIFY(first != 0);
    // Belongs to the other pack and still uses the connection made by the first click, so the
    // connection is not tied to one pack.
    page->findChild<QToolButton*>(QStringLiteral("testSoundButton_female_1"))->click();
    // An unchanged id means that a click does not open a further connection.
    QCOMPARE(page->testHandlerId(), first);
    // A button whose number names no example plays nothing.
    m_log.clear();
    QToolButton stray;
    // The slot finds the pack and the example number in the name of the button that sent the
    // signal, so a button named this way is enough to reach the branch for an unknown number.
    stray.setObjectName(QStringLiteral("testSoundButton_male_9"));
    connect(&stray, &QToolButton::clicked, page, &SoundPackPage::onTestSoundButtonClicked);
    stray.click();
    QVERIFY(m_log.contains(qMakePair(1, QStringLiteral("Invalid soundpack wizard example file"))));
    wizard()->next();
    QCOMPARE(wizard()->currentId(), 6);
}

void TstSetupWizard::readyPageLinkGoesThroughTheLinkOpener() {
    auto* label = wizard()->currentPage()->findChild<QLabel*>(QStringLiteral("doneLabel"));
    QVERIFY(label != nullptr);
    // With this switched on Qt would open the link by itself and the link opener would never be
    // asked.
    QVERIFY(!label->openExternalLinks());
    QVERIFY(label->text().contains(ReadyPage::websiteUrl()));
    m_doubles.opened.clear();
    // Stands in for a click on the link; the label only reports the address and leaves the opening
    // to whoever is connected.
    emit label->linkActivated(ReadyPage::websiteUrl());
    QCOMPARE(m_doubles.opened, QList<QUrl>{QUrl(ReadyPage::websiteUrl())});
    // Fields at their start values.
    QVERIFY(!wizard()->field(QStringLiteral("bookmarks")).toBool());
    QVERIFY(wizard()->field(QStringLiteral("serverlist")).toBool());
    QVERIFY(wizard()->field(QStringLiteral("rentAServer")).toBool());
}

void TstSetupWizard::finishWithOnlyTheServerList() {
    QPointer<SetupWizard> open = wizard();
    // With the bookmarks box off from the start, the server list is the only thing left to open.
    open->currentPage()->findChild<QCheckBox*>(QStringLiteral("rentAServerCheckBox"))->setChecked(false);
    m_doubles.opened.clear();
    m_doubles.prompts.asked.clear();
    QVERIFY(button(QWizard::FinishButton)->isVisible());
    button(QWizard::FinishButton)->click();
    // Later than any of the three openings.
    QTimer after;
    after.setSingleShot(true);
    QSignalSpy afterSpy(&after, &QTimer::timeout);
    // Gives an opening that should not happen time to show up. Without this wait the checks for
    // "nothing else opened" could pass simply because they ran too early.
    after.start(400);
    QVERIFY(QTest::qWaitFor([this] { return m_doubles.serverListOpened == 1; }, 10000));
    // Under load the 400 ms can be over before the wait above ends.
    QTRY_COMPARE_WITH_TIMEOUT(afterSpy.count(), 1, 10000);
    QCOMPARE(m_doubles.serverListOpened, 1);
    QCOMPARE(m_doubles.bookmarks->managerRequests, 0);
    QVERIFY(m_doubles.opened.isEmpty());
    // Finish at a first start closes without the question that Cancel asks.
    QVERIFY(m_doubles.prompts.asked.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return open.isNull(); }, 10000));
    QVERIFY(m_window->readyForRequests());
    // No bookmark stored: the menu is built now.
    QCOMPARE(m_doubles.bookmarks->menuRebuilds, 1);
}

void TstSetupWizard::menuWizardClosesWithoutAsking() {
    // The first start is over since the Finish above, so from here on the wizard comes from the
    // menu and no longer counts as a first start.
    SetupWizard* opened = openFromMenu();
    QVERIFY(opened != nullptr);
    QVERIFY(!opened->isFirstStart());
    QVERIFY(!m_window->readyForRequests());
    // A second request shows the same wizard.
    QCOMPARE(openFromMenu(), opened);
    m_doubles.prompts.asked.clear();
    QVERIFY(closeWizard());
    QVERIFY(m_doubles.prompts.asked.isEmpty());
    QVERIFY(m_window->readyForRequests());
}

void TstSetupWizard::pushToTalkKeyNamesAreText() {
    // An input device names its keys itself; here one names a FIFO as an
    // image, which a rich-text view would try to read and hang on.
    const QString fifo = m_config.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for reading blocks until somebody opens it for writing, and nobody does here.
    // A view that tried to load the image would therefore hang the test instead of passing
    // unnoticed.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString keyName = QStringLiteral("<img src=\"%1\">").arg(fifo);
    HotkeySet set;
    // One push-to-talk hotkey is stored as two pairs: the key going down activates, the key coming
    // up deactivates.
    for (const auto& [eventMode, actionMode] : {std::pair{QStringLiteral("Down"), QStringLiteral("Activate")},
                                                {QStringLiteral("Up"), QStringLiteral("Deactivate")}}) {
        auto* event = new Event(1);
        event->setValue(QStringLiteral("Mode"), eventMode);
        event->setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard112"));
        // The text shown to the user comes from this value, while KeyIdentifier1 identifies the
        // key. That is why the markup goes in here.
        event->setValue(QStringLiteral("Key1"), keyName);
        // A new id on each pass, so the two events of the one key stay distinct.
        event->setValue(QStringLiteral("EventIdentifier"), QUuid::createUuid().toString());
        auto* action = new Action(320);
        action->setValue(QStringLiteral("Mode"), actionMode);
        action->setValue(QStringLiteral("Auto"), QStringLiteral("true"));
        action->setValue(QStringLiteral("Profile"), QStringLiteral("Default"));
        set.add(event, action);
    }
    SettingsDatabase::instance()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"),
                                           QStringLiteral("Default"));
    // Saved before the wizard is opened, so that it finds the hotkey when it loads the default
    // profile.
    set.saveProfile(QStringLiteral("Default"));

    SetupWizard* opened = openFromMenu();
    QVERIFY(opened != nullptr);
    opened->next();
    opened->next();
    QCOMPARE(opened->currentId(), int(SetupWizard::PttOrVad));
    // The record still says voice activation from the earlier slots, so push-to-talk has to be
    // chosen before the hotkey counts.
    opened->currentPage()->findChild<QRadioButton*>(QStringLiteral("pttRadioButton"))->click();
    QCOMPARE(opened->pttHotkeyText(), keyName);
    // The same choice as in modePageShowsTheStoredChoice, but now a key is assigned and Next is
    // open.
    QVERIFY(button(QWizard::NextButton)->isEnabled());
    opened->next();
    auto* page = qobject_cast<PttOrVadTestModePage*>(opened->currentPage());
    QVERIFY(page != nullptr);
    QVERIFY(page->subTitle().contains(QStringLiteral("Push-To-Talk hotkey")));
    QVERIFY(page->tipBox()->toPlainText().contains(QStringLiteral("then press ") + keyName + QStringLiteral(" to talk")));
    // This wizard was opened from the menu, so the test is switched on here rather than running
    // from the start.
    page->vadControl()->setTestActive(true);
    QVERIFY(page->testHandlerId() != 0);
    QTextDocument line;
    // The label holds rich text. Turned back into plain text, an escaped key name comes out
    // unchanged, whereas an unescaped one would have become an image and be missing.
    line.setHtml(page->vadControl()->messageLabel()->text());
    QVERIFY2(line.toPlainText().contains(keyName), qPrintable(page->vadControl()->messageLabel()->text()));
    page->vadControl()->setTestActive(false);
    QCOMPARE(page->testHandlerId(), uint64(0));
    QVERIFY(closeWizard());
}

void TstSetupWizard::welcomeHintNamesTheDefaultHotkeyProfile_data() {
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<QString>("hint");
    QTest::newRow("one profile") << QStringList{QStringLiteral("Default")} << QStringLiteral("Default") << QString();
    QTest::newRow("two profiles") << QStringList{QStringLiteral("Default"), QStringLiteral("Games")}
                                  << QStringLiteral("Games")
                                  << QStringLiteral("Hint: The wizard will only configure the \"Games\" profile.");
    // Here the shown text has to contain the tags of the name literally, although the hint itself
    // is rich text.
    QTest::newRow("markup in the name") << QStringList{QStringLiteral("Default"), QStringLiteral("<b>x</b>")}
                                        << QStringLiteral("<b>x</b>")
                                        << QStringLiteral("Hint: The wizard will only configure the \"<b>x</b>\" profile.");
}

void TstSetupWizard::welcomeHintNamesTheDefaultHotkeyProfile() {
    QFETCH(QStringList, profiles);
    QFETCH(QString, defaultName);
    QFETCH(QString, hint);
    SettingsDatabase* settings = SettingsDatabase::instance();
    // Profiles left over from earlier rows and slots would change the number of profiles, and with
    // it whether a hint is shown at all.
    settings->remove(QStringLiteral("Hotkeys"), QString());
    for (const QString& name : profiles)
        settings->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/") + name, QString());
    settings->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"), defaultName);
    SetupWizard* opened = openFromMenu();
    QVERIFY(opened != nullptr);
    auto* label = opened->page(0)->findChild<QLabel*>(QStringLiteral("hintLabel"));
    if (hint.isEmpty()) {
        // With a single profile there is nothing to point out, and the label is not created at
        // all, rather than created empty.
        QVERIFY(label == nullptr);
    } else {
        QVERIFY(label != nullptr);
        QTextDocument shown;
        shown.setHtml(label->text());
        // Trimmed because the conversion from rich text may leave white space around the sentence.
        QCOMPARE(shown.toPlainText().trimmed(), hint);
    }
    QVERIFY(closeWizard());
}

void TstSetupWizard::defaultHotkeyProfileIsBoundWhileTheWizardIsOpen() {
    SettingsDatabase* settings = SettingsDatabase::instance();
    settings->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"), QStringLiteral("Default"));
    settings->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Default"), QString());
    SetupWizard* opened = openFromMenu();
    QVERIFY(opened != nullptr);
    QVERIFY(opened->hotkeySet() != nullptr);
    // The wizard's own set and the registered one are the same object, so a hotkey added to the
    // one is heard through the other.
    QCOMPARE(soundtesthotkeys::wizardSet(), static_cast<const SvHotkeySet*>(opened->hotkeySet()));
    // The only bound set: no second one is listening beside it that could react to the same key.
    QCOMPARE(soundtesthotkeys::active(), QList<const SvHotkeySet*>{opened->hotkeySet()});
    QVERIFY(closeWizard());
    // Closing takes the registration back, so no pointer to a deleted set stays behind.
    QVERIFY(soundtesthotkeys::wizardSet() == nullptr);
    // No default hotkey profile recorded: no set.
    settings->remove(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"));
    // The earlier pointer is no longer valid after closeWizard, which waits for the deletion, so
    // it is assigned anew.
    opened = openFromMenu();
    QVERIFY(opened != nullptr);
    QVERIFY(opened->hotkeySet() == nullptr);
    QVERIFY(soundtesthotkeys::wizardSet() == nullptr);
    QVERIFY(closeWizard());
}

// A new user records the push-to-talk key on page 2 and goes on to the
// microphone test: the wizard's bound set holds the key there, so the test
// hears it without opening the wizard again.
void TstSetupWizard::pushToTalkKeyRecordedInTheSameRunIsBound() {
    SettingsDatabase* settings = SettingsDatabase::instance();
    settings->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"), QStringLiteral("Default"));
    settings->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Default"), QString());
    // Counts the pairs whose action is of type 320, the push-to-talk action used below. A wizard
    // without a set, or with one of another class, gives 0 because the cast yields null.
    auto pushToTalkPairs = [](const SetupWizard* w) {
        int n = 0;
        if (auto* bound = dynamic_cast<const ServerViewHotkeySet*>(w->hotkeySet()))
            for (const HotkeySet::Pair& p : bound->set().allPairs()) n += p.second->getType() == 320;
        return n;
    };
    SetupWizard* opened = openFromMenu();
    QVERIFY(opened != nullptr);
    // The profile was stored empty above; starting from 0 makes the count of 2 further down
    // meaningful.
    QCOMPARE(pushToTalkPairs(opened), 0);
    opened->next();
    opened->next();
    QCOMPARE(opened->currentId(), int(SetupWizard::PttOrVad));
    opened->currentPage()->findChild<QRadioButton*>(QStringLiteral("pttRadioButton"))->click();
    auto* mode = qobject_cast<PttOrVadPage*>(opened->currentPage());
    QVERIFY(mode != nullptr);
    // What the key recorder stores for the button, and its signal after.
    HotkeySet recorded;
    for (const auto& [eventMode, actionMode] : {std::pair{QStringLiteral("Down"), QStringLiteral("Activate")},
                                                {QStringLiteral("Up"), QStringLiteral("Deactivate")}}) {
        auto* event = new Event(1);
        event->setValue(QStringLiteral("Mode"), eventMode);
        event->setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard67"));
        event->setValue(QStringLiteral("Key1"), QStringLiteral("F9"));
        event->setValue(QStringLiteral("EventIdentifier"), QUuid::createUuid().toString());
        auto* action = new Action(320);
        action->setValue(QStringLiteral("Mode"), actionMode);
        action->setValue(QStringLiteral("Auto"), QStringLiteral("true"));
        action->setValue(QStringLiteral("Profile"), QStringLiteral("Default"));
        recorded.add(event, action);
    }
    // Written to the database only. The set the wizard bound when it opened does not contain these
    // pairs, so it has to be brought up to date while the wizard is open.
    recorded.saveProfile(QStringLiteral("Default"));
    mode->hotkeyButton()->updateText(QStringLiteral("Push-To-Talk"));
    // Tells the page that the key has changed; the name returned by pttHotkeyText is checked
    // straight after.
    emit mode->hotkeyButton()->buttonTextChanged();
    QCOMPARE(opened->pttHotkeyText(), QStringLiteral("F9"));
    opened->next();
    QCOMPARE(opened->currentId(), int(SetupWizard::TestMode));
    // One pair for pressing and one for releasing the key. A count of 0 would mean that the wizard
    // still uses the set from before the recording.
    QCOMPARE(pushToTalkPairs(opened), 2);
    // The renewed set is the only active one, so the earlier set was not left bound next to it.
    QCOMPARE(soundtesthotkeys::active(), QList<const SvHotkeySet*>{opened->hotkeySet()});
    QVERIFY(closeWizard());
    QVERIFY(soundtesthotkeys::wizardSet() == nullptr);
    // Empties the profile again, so the slot after this one does not start with a recorded key.
    settings->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Default"), QString());
}

void TstSetupWizard::noHotkeysKeepsTheHotkeyButtonsDisabled() {
    // Switched before the wizard is opened, because the buttons are checked right after it
    // appears.
    KeyBindingsManager::setHotkeysDisabled(true);
    SetupWizard* opened = openFromMenu();
    QVERIFY(opened != nullptr);
    // page() returns a page by its id without going there, so both pages can be checked while the
    // wizard is still on its first one.
    auto* keys = qobject_cast<OptionalPage*>(opened->page(SetupWizard::Optional));
    QVERIFY(keys != nullptr);
    QVERIFY(!keys->microphoneButton()->isEnabled());
    QVERIFY(!keys->speakerButton()->isEnabled());
    auto* mode = qobject_cast<PttOrVadPage*>(opened->page(SetupWizard::PttOrVad));
    QVERIFY(mode != nullptr);
    opened->next();
    opened->next();
    QCOMPARE(opened->currentId(), int(SetupWizard::PttOrVad));
    // Choosing push-to-talk normally enables the hotkey button, as modePageShowsTheStoredChoice
    // shows. With hotkeys off the choice must not do so.
    opened->currentPage()->findChild<QRadioButton*>(QStringLiteral("pttRadioButton"))->click();
    QVERIFY(!mode->hotkeyButton()->isEnabled());
    // next() is called directly and does not depend on the Next button being enabled, so the
    // missing hotkey does not stop the walk past the test page.
    opened->next();
    opened->next();
    QCOMPARE(opened->currentId(), int(SetupWizard::Optional));
    // Checked again now that the page has really been entered, since showing a page can set its
    // widgets anew.
    QVERIFY(!keys->speakerButton()->isEnabled());
    // The switch applies to the whole process and not to this wizard alone, so it is put back
    // here.
    KeyBindingsManager::setHotkeysDisabled(false);
    QVERIFY(closeWizard());
}

// Written out instead of using QTEST_MAIN because the application object has to be a
// VMXApplication. The test object is created after it and destroyed before it, so the application
// exists as long as the test does.
int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstSetupWizard test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_setupwizard.moc"
