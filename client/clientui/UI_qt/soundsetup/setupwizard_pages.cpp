// The wizard pages that store something: the nickname (page 1), push-to-talk
// or voice activation (page 2) and the two mute hotkeys (page 4).
#include "soundsetup/setupwizard.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "foundation/filehelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/setup/hotkeypushbutton.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "widgets/profilemanager.h"

namespace {


// The own-client property "the microphone input is off".
constexpr uint64 kClientInputDeactivated = 10;
// How long a page waits after it is shown before it looks for hotkeys of
// the older game-controller form, so the page is drawn first.
constexpr int kOldHotkeysCheckDelayMs = 500;
// Gap in pixels between a page's controls and its tip box; the three pages built here share it, so
// their tips sit at the same distance.
constexpr int kTipSpacing = 12;

// Reports a failed assertion when no wizard is open but still returns null, so a caller must test
// the result before using it. The callers here either return early or skip the step that needs the
// wizard.
SetupWizard* wizardOrAssert() {
    SetupWizard* wizard = SetupWizard::getSetupWizard();
    if (wizard == nullptr) uilog::assertion(QStringLiteral("SetupWizard::getSetupWizard()"));
    return wizard;
}

// Creates the identity service on first use and leaves it in the shared MainWindowSeams, so a
// service installed there earlier is used as it is and later calls get the same object.
IdentitySeam& identities() {
    MainWindowSeams& seams = MainWindowSeams::current();
    if (!seams.identities) seams.identities = std::make_shared<IdentitySeam>();
    return *seams.identities;
}

// PttOrVadPage::isComplete compares the hotkey button's text with this string to tell whether a
// key is assigned. The translation context and the source text must therefore stay the same as the
// button's own, or an unassigned button would count as a key.
QString noHotkeyText() {
    return QCoreApplication::translate("HotkeyPushButton", "No Hotkey Assigned");
}

void logError(const QString& text) {
    uilog::write(LogLevel_ERROR, text, QString());
}

}  // namespace

// ---- page 1

NicknamePage::NicknamePage(QWidget* parent) : QWizardPage(parent) {
    setTitle(SetupWizard::onBanner(tr("Choose Your Nickname")));
    setSubTitle(SetupWizard::onBanner(tr("This is your identifying name which is displayed to other users.")));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("Please choose a nickname:"), this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("nicknameLineEdit"));
    // The limit applies to text set by the program too: a stored nickname of 35 characters would
    // appear in the field as its first 30, and Next would then store that shortened form.
    edit->setMaxLength(kMaximumLength);
    m_tooShortLabel = new QLabel(tr("[too short]"), this);
    m_tooShortLabel->setObjectName(QStringLiteral("tooShortLabel"));
    m_tooShortLabel->setStyleSheet(QStringLiteral("color: red;"));
    row->addWidget(label);
    row->addWidget(edit);
    row->addWidget(m_tooShortLabel);
    layout->addLayout(row);
    layout->addSpacing(kTipSpacing);
    auto* tip = new DisplayTextEdit(this);
    tip->setHtml(
        tr("<strong>TIP:</strong> Your nickname is how other users will see and remember you in Vocamesh. This "
           "should not be confused with a username and password. The nickname is a \"display name\" and has no "
           "impact on security or authentication within Vocamesh. You can change your nickname at any time either "
           "prior to connecting to a Vocamesh server, or after connecting."));
    layout->addWidget(tip);
    edit->setText(identities().getNickname(QString()));
    // The star marks the field as mandatory, which makes Qt ask isComplete again while the user
    // edits. That keeps both the Next button and the "[too short]" label up to date without a
    // connection of our own.
    registerField(QStringLiteral("Nickname*"), edit);
}

// Replaces the base class check, which would want a mandatory field to differ from its initial
// value and so would block a user who keeps the stored nickname. Only the length counts: "Al" (2)
// shows the label and disables Next, "Bob" (3) hides it and enables Next. Spaces count as
// characters.
bool NicknamePage::isComplete() const {
    const bool longEnough = field(QStringLiteral("Nickname")).toString().size() >= kMinimumLength;
    m_tooShortLabel->setVisible(!longEnough);
    return longEnough;
}

// Runs when the page is left with Next; returning false keeps the wizard on this page with nothing
// stored.
bool NicknamePage::validatePage() {
    const QString nickname = field(QStringLiteral("Nickname")).toString();
    if (nickname.isEmpty()) return false;
    IdentitySeam& seam = identities();
    // With an empty identity list a default identity is created first, so that the setNickname
    // call after it has one to write to. The empty second argument is the same one the constructor
    // passes to getNickname, so the name is read from and written to the same place.
    if (seam.getIdentityList().isEmpty()) seam.createDefaultIdentity(nickname);
    seam.setNickname(nickname, QString());
    return true;
}

// ---- page 2

PttOrVadPage::PttOrVadPage(QWidget* parent) : QWizardPage(parent) {
    setTitle(SetupWizard::onBanner(tr("Microphone Settings")));
    setSubTitle(SetupWizard::onBanner(tr("Determine how you would like to activate your microphone.")));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_vadRadioButton = new QRadioButton(tr("Voice Activation Detection"), this);
    m_vadRadioButton->setObjectName(QStringLiteral("vadRadioButton"));
    m_vadRadioButton->setMinimumHeight(25);
    m_pttRadioButton = new QRadioButton(tr("Push-To-Talk"), this);
    m_pttRadioButton->setObjectName(QStringLiteral("pttRadioButton"));
    m_hotkeyButton = new HotkeyPushButton(this);
    m_hotkeyButton->setObjectName(QStringLiteral("pttHotkeyButton"));
    grid->addWidget(m_vadRadioButton, 0, 0);
    grid->addWidget(m_pttRadioButton, 1, 0);
    grid->addWidget(m_hotkeyButton, 1, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    layout->addLayout(grid);
    layout->addSpacing(kTipSpacing);
    auto* tip = new DisplayTextEdit(this);
    tip->setHtml(
        tr("<p><strong>TIP:</strong> <strong>Voice Activation Detection</strong> automatically detects your voice the "
           "moment you begin speaking (as well as when you stop speaking) and will enable or disable your microphone "
           "accordingly. This facilitates hands-free communication through Vocamesh. This method is not recommended "
           "in noisy environments since background noise may mistakenly be detected and transmitted to other "
           "users.</p><p>In contrast, <strong>Push-To-Talk</strong> will only enable your microphone when your "
           "assigned hotkey is pressed and deactivate the microphone when your assigned hotkey is released. Click on "
           "the \"No Hotkey Assigned\" button above if you are configuring Push-To-Talk for the first time.</p>"));
    layout->addWidget(tip);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // The text must be refreshed before it is copied: isComplete works on m_hotkeyText and not on
    // the button, so a copy taken earlier would miss a key that is already assigned.
    m_hotkeyButton->updateText(QStringLiteral("Push-To-Talk"));
    m_hotkeyText = m_hotkeyButton->text();
    QString profile;
    // The constructor already needs the wizard, so getSetupWizard must return it while the pages
    // are still being built. Without it the profile name stays empty and the record is looked up
    // under the key for an empty name.
    if (SetupWizard* wizard = wizardOrAssert()) profile = wizard->captureProfileName();
    // A record without "vad" is push-to-talk.
    const SettingsHash record = mapFromSetting(SettingsDatabase::instance()->getValue(
        QStringLiteral("Profiles"), SetupWizard::preProcessingKey(profile), QString()));
    const bool vad = record.value(QStringLiteral("vad"), false).toBool();
    // The toggled handlers are connected only in initializePage, so setting the radio buttons here
    // does not run them. That is why the hotkey button's enabled state is worked out separately
    // below.
    m_vadRadioButton->setChecked(vad);
    m_pttRadioButton->setChecked(!vad);
    // With "-nohotkeys" no key is ever captured: an enabled button would
    // open a recorder that waits for Escape and records nothing. The button
    // stays off then, as it does on the Capture page and on page 4.
    m_hotkeyButton->setEnabled(!vad && !KeyBindingsManager::hotkeysDisabled());
    emit completeChanged();
    // Field names are shared by the whole wizard: OptionalPage reads "ptt" and "vad" to decide
    // what it shows and searches for, so a rename has to be made there too. The stars do not force
    // all three to be set, because isComplete is overridden.
    registerField(QStringLiteral("ptt*"), m_pttRadioButton);
    registerField(QStringLiteral("vad*"), m_vadRadioButton);
    registerField(QStringLiteral("hotkeyButton*"), m_hotkeyButton);
}

// Qt calls this when the page is entered with Next, and cleanupPage when it is left with Back.
// Connecting here and disconnecting there keeps one connection per signal however often the user
// goes back and forth; coming back from the test page calls neither, and the connections simply
// stay.
void PttOrVadPage::initializePage() {
    m_connections << connect(m_pttRadioButton, &QRadioButton::toggled, this, &PttOrVadPage::onPTTActivated);
    m_connections << connect(m_vadRadioButton, &QRadioButton::toggled, this, &PttOrVadPage::onVADActivated);
    m_connections << connect(m_hotkeyButton, &HotkeyPushButton::buttonTextChanged, this,
                             &PttOrVadPage::onHotKeyChanged);
    SetupWizard* wizard = wizardOrAssert();
    if (wizard == nullptr) return;
    m_hotkeyButton->setParentPage(wizard);
    // A key assigned before the wizard opened causes no text change now, so onHotKeyChanged would
    // not run for it. Copying the text here gives isComplete and the test page the right value
    // from the start.
    m_hotkeyText = m_hotkeyButton->text();
    wizard->setPttHotkeyText(m_hotkeyText);
    emit completeChanged();
}

// The base implementation, which would reset the fields to their initial values, is deliberately
// not called: the chosen radio button survives going Back to the nickname page.
void PttOrVadPage::cleanupPage() {
    for (const QMetaObject::Connection& c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
}

// The two radio buttons exclude each other, so one switch fires both handlers. Choosing voice
// activation calls this with false and onVADActivated with true; both work out the same disabled
// state, so their order does not matter.
void PttOrVadPage::onPTTActivated(bool on) {
    m_hotkeyButton->setEnabled(on && !KeyBindingsManager::hotkeysDisabled());
    emit completeChanged();
}

void PttOrVadPage::onVADActivated(bool on) {
    m_hotkeyButton->setEnabled(!on && !KeyBindingsManager::hotkeysDisabled());
    emit completeChanged();
}

// The wizard's copy is updated together with the page's own, since the test page reads the text
// from the wizard. Next is then evaluated again, because a new key can complete the page.
void PttOrVadPage::onHotKeyChanged() {
    m_hotkeyText = m_hotkeyButton->text();
    if (SetupWizard* wizard = wizardOrAssert()) wizard->setPttHotkeyText(m_hotkeyText);
    emit completeChanged();
}

// Voice activation is complete by itself, while push-to-talk also needs an assigned key. With
// push-to-talk chosen and the button still reading "No Hotkey Assigned", the first test fails, the
// voice activation button is unchecked, and Next stays disabled.
bool PttOrVadPage::isComplete() const {
    if (m_pttRadioButton->isChecked() && !m_hotkeyText.isEmpty() && m_hotkeyText != noHotkeyText()) return true;
    return m_vadRadioButton->isChecked();
}

// The choice is applied through the current server tab. If there is no main window, no tab manager
// or no current ServerView, the page returns false before anything is stored, and the wizard stays
// here.
bool PttOrVadPage::validatePage() {
    MainWindow* window = SetupWizard::mainWindow();
    ::ServerViewManager* tabs = window != nullptr ? window->serverViewManager() : nullptr;
    auto* view = tabs != nullptr ? qobject_cast<ServerView*>(tabs->getCurrentServerView()) : nullptr;
    if (view == nullptr) return false;
    applyVoiceActivationChoice(view);
    // Called after the choice has been written to the profile, so the tab updates its capture
    // device with the new record already in place.
    view->updateCaptureDevice();
    return true;
}

void PttOrVadPage::applyVoiceActivationChoice(ServerView* view) {
    SetupWizard* wizard = wizardOrAssert();
    if (wizard == nullptr) return;
    const bool vad = field(QStringLiteral("vad")).toBool();
    const QString key = SetupWizard::preProcessingKey(wizard->captureProfileName());
    SettingsDatabase* settings = SettingsDatabase::instance();
    // The record holds the other speech-processing settings of the profile as well. It is read,
    // changed in one entry and written back whole; writing a fresh record with only "vad" would
    // drop the rest.
    SettingsHash record = mapFromSetting(settings->getValue(QStringLiteral("Profiles"), key, QString()));
    // Stored as the words "true" and "false", which toBool in the constructor reads back correctly
    // when the wizard is opened again.
    record.insert(QStringLiteral("vad"), vad ? QStringLiteral("true") : QStringLiteral("false"));
    settings->setValue(QStringLiteral("Profiles"), key, stringListFromSetting(record, QLatin1Char('\n')));

    // Choosing how the microphone is switched on holds no key down: a
    // held mark left behind would keep the input open when a whisper ends
    // and turn the first push-to-talk toggle into a release.
    view->setPushToTalkHeld(false);
    // A tab whose capture is not activated gets only the stored record; the calls to the client
    // library below are for a live microphone.
    if (!view->isCaptureActivated()) return;
    const uint64 handler = view->getServerConnectionHandlerID();
    unsigned int error = vmxclient_setPreProcessorConfigValue(handler, "vad", vad ? "true" : "false");
    // With voice activation the input is switched on (0) and detection decides when to send; with
    // push-to-talk it starts switched off (1) until the key is pressed. This is set only if the
    // first call succeeded, so the logged number belongs to the call that failed.
    if (error == 0) error = vmxclient_setClientSelfVariableAsInt(handler, kClientInputDeactivated, vad ? 0 : 1);
    if (error != 0)
        logError(QStringLiteral("Error setting PreProcessorConfigValues when updating capture system: ") +
                 QString::number(error));
}

void PttOrVadPage::showEvent(QShowEvent* event) {
    QWizardPage::showEvent(event);
    // The page is the timer's context object, so the call is dropped if the page is destroyed
    // during the delay.
    QTimer::singleShot(kOldHotkeysCheckDelayMs, this, &PttOrVadPage::onShowFoundOldDeviceButtons);
}

void PttOrVadPage::onShowFoundOldDeviceButtons() {
    // The state is tested when the timer fires, not when it starts: within the delay the user may
    // have left the page or switched to voice activation, and then no message should appear.
    if (!isVisible() || m_oldHotkeysMessageShown || !field(QStringLiteral("ptt")).toBool()) return;
    showOldHotkeysMessage(m_oldHotkeysMessageShown, this, ProfileManager::getDefaultProfile(QStringLiteral("Hotkeys")),
                          {QStringLiteral("320")});
}

// ---- page 4

OptionalPage::OptionalPage(QWidget* parent) : QWizardPage(parent) {
    setTitle(SetupWizard::onBanner(tr("Useful Key Bindings")));
    setSubTitle(SetupWizard::onBanner(tr("Configure useful key bindings to mute your microphone or speakers.")));
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/application/vmx-64x64-logo.png")));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_microphoneLabel = new QLabel(tr("Microphone Mute:"), this);
    m_microphoneLabel->setObjectName(QStringLiteral("microphoneMuteLabel"));
    m_speakerLabel = new QLabel(tr("Speaker Mute:"), this);
    m_speakerLabel->setObjectName(QStringLiteral("speakerMuteLabel"));
    m_microphoneButton = new HotkeyPushButton(this);
    m_microphoneButton->setObjectName(QStringLiteral("microphoneMuteButton"));
    m_speakerButton = new HotkeyPushButton(this);
    m_speakerButton->setObjectName(QStringLiteral("speakerMuteButton"));
    grid->addWidget(m_microphoneLabel, 0, 0);
    grid->addWidget(m_microphoneButton, 0, 1);
    grid->addWidget(m_speakerLabel, 1, 0);
    grid->addWidget(m_speakerButton, 1, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    layout->addLayout(grid);
    layout->addSpacing(kTipSpacing);
    auto* tip = new DisplayTextEdit(this);
    tip->setHtml(
        tr("<p><strong>TIP:</strong> Key bindings allow you to specify a keyboard combination (hotkey) which when "
           "pressed can toggle certain features within Vocamesh. If you chose Voice Activation Detection earlier, it "
           "is recommended to create a key binding to mute your microphone. This will allow you to toggle "
           "disabling/enabling your microphone when the hotkey is pressed. Vocamesh will warn you with a short "
           "\"beep\" sound if you are transmitting to others while the microphone mute option is enabled.</p><p>You "
           "can also create a key binding to mute your speakers, which may be useful if you want to temporarily mute "
           "all audio playback sounds within Vocamesh. Assigning a hotkey to Speaker Mute works the same way as "
           "Microphone Mute. When you press the hotkey, your speakers will be toggled on or off.</p>"));
    layout->addWidget(tip);
    if (KeyBindingsManager::hotkeysDisabled()) {
        m_microphoneButton->setEnabled(false);
        m_speakerButton->setEnabled(false);
    }
}

// Runs at each entry with Next, so a user who goes back to page 2 and changes the mode finds the
// microphone row shown or hidden to match. The speaker row is offered in both modes.
void OptionalPage::initializePage() {
    SetupWizard* wizard = wizardOrAssert();
    if (wizard == nullptr) return;
    m_speakerButton->updateText(QStringLiteral("Speaker"));
    m_speakerButton->setParentPage(wizard);
    m_microphoneButton->updateText(QStringLiteral("Microphone"));
    m_microphoneButton->setParentPage(wizard);
    // Muting the microphone is offered with voice activation only.
    const bool ptt = field(QStringLiteral("ptt")).toBool();
    m_microphoneLabel->setVisible(!ptt);
    m_microphoneButton->setVisible(!ptt);
}

void OptionalPage::showEvent(QShowEvent* event) {
    QWizardPage::showEvent(event);
    QTimer::singleShot(kOldHotkeysCheckDelayMs, this, &OptionalPage::onShowFoundOldDeviceButtons);
}

void OptionalPage::onShowFoundOldDeviceButtons() {
    // Unlike on page 2, push-to-talk is not required here, because the speaker hotkey is offered
    // in either mode.
    if (!isVisible() || m_oldHotkeysMessageShown) return;
    QStringList groups{QStringLiteral("64")};
    // The second group is added in the same case in which initializePage shows the microphone
    // button: voice activation searches "64" and "48", push-to-talk only "64".
    if (field(QStringLiteral("vad")).toBool()) groups << QStringLiteral("48");
    showOldHotkeysMessage(m_oldHotkeysMessageShown, this, ProfileManager::getDefaultProfile(QStringLiteral("Hotkeys")),
                          groups);
}
