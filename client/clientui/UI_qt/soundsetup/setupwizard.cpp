// The wizard's frame, its tip box and the pages that only show text: the
// welcome page and the last page with its three offers.
#include "soundsetup/setupwizard.h"

#include <QPointer>
#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/iconmanager.h"
#include "foundation/uilog.h"
#include "hotkeys/serverviewhotkeys.h"
#include "servertabs/serverviewmanager.h"
#include "shell/linkopener.h"
#include "shell/mainwindow.h"
#include "shell/weblinks.h"
#include "soundsetup/playbacksoundsetup.h"
#include "soundsetup/pttorvadtestmodepage.h"
#include "soundsetup/soundpackpage.h"
#include "soundsetup/soundtesthotkeys.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

namespace {

// Set by the constructor and cleared by the destructor without comparing, so it serves one wizard
// at a time. It is not an owner: the wizard deletes itself on close.
SetupWizard* g_setupWizard = nullptr;

// The wizard's fixed size.
constexpr int kWizardWidth = 500;
constexpr int kWizardHeight = 450;

}  // namespace

// ---- DisplayTextEdit

DisplayTextEdit::DisplayTextEdit(QWidget* parent) : QTextEdit(parent) {
    // No frame and a transparent background let the text look like part of the page instead of an
    // input field.
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0);"));
    setReadOnly(true);
    // Has to follow setReadOnly(), which sets interaction flags of its own that still allow
    // selecting text with the mouse.
    setTextInteractionFlags(Qt::NoTextInteraction);
}

// ---- SetupWizard

SetupWizard::SetupWizard(QWidget* parent, bool firstStart)
    : QWizard(parent, Qt::WindowSystemMenuHint), m_firstStart(firstStart) {
    // Set before the pages are created below, so getSetupWizard() already answers while their
    // constructors run.
    g_setupWizard = this;
    setWizardStyle(QWizard::ModernStyle);
    setPixmap(QWizard::BannerPixmap, QPixmap(QStringLiteral(":/setup/wizard/banner.png")));
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/application/vmx-64x64-logo.png")));
    setWindowTitle(tr("Vocamesh 3 Setup Wizard"));
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_setup_wizard.png")));
    // The hotkey buttons recognise the wizard by this name and then record
    // into the default hotkey profile.
    setObjectName(QStringLiteral("SetupWizard"));
    // Closing the wizard runs the destructor, which takes its hotkey set out of the key bindings
    // and ends a microphone test still running. Pointers to the wizard are invalid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    m_captureProfileName = ProfileManager::getDefaultProfile(QStringLiteral("Capture"));

    // The wizard takes ownership of the pages. By default QWizard starts at the lowest id and Next
    // goes to the next higher one, so the ids decide the order and not the sequence of these
    // calls.
    setPage(Welcome, new WelcomePage);
    setPage(Nickname, new NicknamePage);
    setPage(PttOrVad, new PttOrVadPage);
    setPage(TestMode, new PttOrVadTestModePage);
    setPage(Optional, new OptionalPage);
    setPage(SoundPack, new SoundPackPage);
    setPage(Ready, new ReadyPage);
    page(Welcome)->setPixmap(QWizard::WatermarkPixmap,
                             QPixmap(QStringLiteral(":/application/vmx-logo-transparent.png")));

    setOption(QWizard::NoBackButtonOnStartPage);
    // Equal minimum and maximum sizes pin the window at 500 by 450, so longer texts have to fit or
    // scroll inside it.
    setMinimumSize(kWizardWidth, kWizardHeight);
    setMaximumSize(kWizardWidth, kWizardHeight);

    // The default hotkey profile stays active while the wizard is open, so
    // push-to-talk works in the microphone test.
    reloadHotkeySet();
}

// Swaps in a newly loaded copy of the default hotkey profile. The constructor calls it first, the
// microphone test again to pick up a key recorded in between. Without a default profile, main
// window or view manager it returns early and the set loaded before stays in use.
void SetupWizard::reloadHotkeySet() {
    QString hotkeys;
    MainWindow* window = mainWindow();
    if (!ProfileManager::readDefaultProfile(QStringLiteral("Hotkeys"), &hotkeys) || window == nullptr ||
        window->serverViewManager() == nullptr)
        return;
    auto fresh = std::make_unique<ServerViewHotkeySet>();
    // The set is filled before it is registered, so the rebuild of the bindings sees the complete
    // profile.
    fresh->loadProfile(hotkeys);
    // Registers a plain pointer; the ownership stays here. Moving the unique_ptr into m_hotkeySet
    // later does not move the set itself, so the pointer remains valid.
    soundtesthotkeys::setWizardSet(fresh.get());
    updateKeyBindings();
    // The bindings pointed into the old set until the rebuild above.
    m_hotkeySet = std::move(fresh);
}

SetupWizard::~SetupWizard() {
    // The pages are children and are destroyed after this body, so their destructors get null from
    // getSetupWizard(). The test page's endTest() does not ask for the wizard and still works at
    // that point.
    g_setupWizard = nullptr;
    // The key bindings point into the set: they are rebuilt without it
    // before it goes.
    if (soundtesthotkeys::wizardSet() == m_hotkeySet.get()) soundtesthotkeys::setWizardSet(nullptr);
    updateKeyBindings();
    m_hotkeySet.reset();
}

SetupWizard* SetupWizard::getSetupWizard() {
    return g_setupWizard;
}

// Puts the text into a white span. It goes in as markup without escaping, which suits the
// translated titles passed here; text from a user or a device has to be escaped first.
QString SetupWizard::onBanner(const QString& text) {
    return QStringLiteral("<span style=\"color:white;\">%1</span>").arg(text);
}

MainWindow* SetupWizard::mainWindow() { return MainWindow::running(); }

// Makes the view manager rebuild its bindings from the sets registered at that moment, so
// soundtesthotkeys::setWizardSet() has to be called before it. Without a main window or a matching
// view manager it does nothing.
void SetupWizard::updateKeyBindings() {
    MainWindow* window = mainWindow();
    if (window == nullptr) return;
    if (auto* tabs = qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager())) tabs->updateHotkeys();
}

// "Default" becomes "Capture/Default/PreProcessing". Reader and writer both build the key here, so
// they cannot drift apart.
QString SetupWizard::preProcessingKey(const QString& captureProfile) {
    return QStringLiteral("Capture/") + captureProfile + QStringLiteral("/PreProcessing");
}

// Returns the values by copy. A caller that passes constData() of mode or device to the library
// has to keep the returned struct alive during the call.
SetupWizard::PlaybackDevice SetupWizard::defaultPlaybackDevice() {
    PlaybackProfileSettings profile;
    profile.name = ProfileManager::getDefaultProfile(QStringLiteral("Playback"));
    PlaybackSoundSetupDialog::readPlaybackProfile(profile, true);
    PlaybackDevice result;
    result.mode = profile.mode;
    result.device = profile.device.toUtf8();
    result.volumeFactorWaveDb = profile.volumeFactorWaveDb;
    return result;
}

// QDialog sends Cancel, Esc and the window's close button through here. Returning without the base
// call keeps the wizard open, which is what happens when the question at a first start is not
// answered with Yes.
void SetupWizard::reject() {
    if (m_firstStart) {
        QPointer<SetupWizard> self(this);
        const QMessageBox::StandardButton answer = DialogPrompts::current().question(
            this, tr("Confirmation"),
            tr("To maximize your experience with Vocamesh it is strongly recommended that you complete this "
               "process. Are you sure you want to abort the setup wizard?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // The wizard may go while the question runs (the quit closing it).
        if (self.isNull() || answer != QMessageBox::Yes) return;
    }
    QWizard::reject();
}

// ---- page 0

WelcomePage::WelcomePage(QWidget* parent) : QWizardPage(parent) {
    setTitle(tr("Welcome to Vocamesh"));
    auto* layout = new QVBoxLayout(this);
    // The five numbered steps mirror the pages between the welcome page and the last one, so
    // adding, removing or moving a page means changing this text too.
    auto* steps = new QLabel(
        tr("<p>This wizard will help you configure Vocamesh for the first time. Please read and complete each step "
           "carefully to maximize your experience with Vocamesh.</p><u>Setup Wizard Steps:</u><br><br>1) Choosing "
           "Your Nickname<br>2) Microphone Settings<br>3) Test Your Microphone<br>4) Useful Key Bindings<br>5) "
           "Select Sound Pack"),
        this);
    steps->setObjectName(QStringLiteral("stepsLabel"));
    steps->setWordWrap(true);
    layout->addWidget(steps);
    // With a single hotkey profile it is clear which one is changed, so the hint appears from the
    // second profile on.
    if (ProfileManager::getProfileNames(QStringLiteral("Hotkeys")).size() > 1) {
        // The profile name is the user's own text: escaped inside the markup.
        auto* hint = new QLabel(
            QStringLiteral("<br><br>") +
                tr("<strong>Hint</strong>: The wizard will only configure the <strong>\"%1\"</strong> profile.")
                    .arg(ProfileManager::getDefaultProfile(QStringLiteral("Hotkeys")).toHtmlEscaped()),
            this);
        hint->setObjectName(QStringLiteral("hintLabel"));
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }
}

// ---- page 6

QString ReadyPage::websiteUrl() {
    return QString::fromLatin1(weblinks::kWebsite);
}

ReadyPage::ReadyPage(QWidget* parent) : QWizardPage(parent) {
    setTitle(tr("All Done!"));
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QStringLiteral(":/application/vmx-logo-transparent.png")));
    auto* layout = new QVBoxLayout(this);
    // Both placeholders carry the same number, so one arg() call fills in the link's target and
    // its visible text.
    const QString link = QStringLiteral("<a href=\"%1\">%1</a>").arg(websiteUrl());
    // The third paragraph is left open in its translated part and closed by the piece after the
    // link, so a translation has to leave it open as well.
    auto* text = new QLabel(
        tr("<p>You have successfully completed the setup wizard. You can now connect to a Vocamesh server and start "
           "talking with others. If you don't know of any servers to join, you can start with one of the public "
           "servers listed in the bookmarks.</p>") +
            tr("<p>If you already know the server connection details to a Vocamesh server you wish to connect to, "
               "you can either add a new bookmark (recommended if you plan to visit this server often) or choose "
               "Connections > Connect to enter the information and join the server.</p>") +
            tr("<p>For news, documentation, tutorials, addons (skins, plugins, tools) and community support please "
               "visit our website at ") +
            link + QStringLiteral(".</p>") + tr("<p>Post Setup Wizard Options:</p>"),
        this);
    text->setObjectName(QStringLiteral("doneLabel"));
    text->setWordWrap(true);
    // Links go through the program's one link opener, not straight to the desktop.
    text->setOpenExternalLinks(false);
    // Replaces the label's flags: links work with mouse and keyboard, but the text cannot be
    // selected.
    text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while it does not open external links itself, so this
    // connection depends on the setting above.
    connect(text, &QLabel::linkActivated, this, [](const QString& url) { LinkOpener::open(url); });
    layout->addWidget(text);
    layout->addSpacing(6);
    auto* bookmarks = new QCheckBox(tr("Open bookmarks"), this);
    bookmarks->setObjectName(QStringLiteral("bookmarksCheckBox"));
    auto* serverList = new QCheckBox(tr("Open public server list"), this);
    serverList->setObjectName(QStringLiteral("serverListCheckBox"));
    // The server list and the rental offer start ticked, the bookmarks do not. The ticks are set
    // before the fields are registered, so they count as the initial values.
    serverList->setChecked(true);
    auto* rent = new QCheckBox(tr("Rent your own Vocamesh server"), this);
    rent->setObjectName(QStringLiteral("rentAServerCheckBox"));
    rent->setChecked(true);
    layout->addWidget(bookmarks);
    layout->addWidget(serverList);
    layout->addWidget(rent);
    // The page belongs to no wizard yet; QWizardPage holds the fields back until setPage() adds
    // it. From then on the choices can be read by these names with field().
    registerField(QStringLiteral("bookmarks"), bookmarks);
    registerField(QStringLiteral("serverlist"), serverList);
    registerField(QStringLiteral("rentAServer"), rent);
}
