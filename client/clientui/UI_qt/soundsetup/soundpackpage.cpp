/*
 * Shows the current sound pack, switches it and plays example sounds. A click on a voice goes
 * through the notifications service, and the page is then redrawn from what the service reports,
 * so the display follows the stored state. The test buttons share one slot, which works out the
 * wave file from the name of the clicked button. The connection that plays it is kept in
 * m_testHandlerId, where 0 means none: it is made on demand, reused by later clicks and released
 * by the destructor.
 */
#include "soundsetup/soundpackpage.h"

#include <QToolButton>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "foundation/configlocation.h"
#include "foundation/iconmanager.h"
#include "foundation/uilog.h"
#include "shell/seams/mainwindowseams.h"
#include "soundsetup/setupwizard.h"

namespace {

// Pack names as the notifications service knows them. onTestSoundButtonClicked builds its folder
// from "sound/default" and "_male" separately, so a renamed pack must be changed there as well.
const QString kFemalePack = QStringLiteral("default");
const QString kMalePack = QStringLiteral("default_male");
// The test buttons in the form must be named with this prefix, a voice, an underscore and a
// number, as in testSoundButton_male_3.
const QString kButtonPrefix = QStringLiteral("testSoundButton_");

NotificationsSeam& notifications() {
    MainWindowSeams& seams = MainWindowSeams::current();
    if (!seams.notifications) seams.notifications = std::make_shared<NotificationsSeam>();
    return *seams.notifications;
}

void logError(const QString& text) {
    uilog::write(LogLevel_ERROR, text, QString());
}

}  // namespace

SoundPackPage::SoundPackPage(QWidget* parent) : QWizardPage(parent) {
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/application/vmx-64x64-logo.png")));
    setTitle(SetupWizard::onBanner(tr("Select Sound Pack")));
    setSubTitle(SetupWizard::onBanner(tr("Select which voice Vocamesh is using.")));
    setupUi(this);
    // A pack's display name comes from its settings file: shown as text.
    currentSoundPackLabel->setTextFormat(Qt::PlainText);
    // Must come after setupUi, which creates the buttons. Every tool button on the page gets the
    // play icon and the slot; the slot ignores those without the prefix.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        button->setIcon(IconManager::getIcon(QStringLiteral("16x16_play.png")));
        connect(button, &QToolButton::clicked, this, &SoundPackPage::onTestSoundButtonClicked);
    }
    // The clicked signal comes from the user only. With toggled, the setChecked calls in
    // showCurrentSoundPack would lead back into onSoundPackChanged.
    connect(femaleSoundPackRadioButton, &QRadioButton::clicked, this, &SoundPackPage::onSoundPackChanged);
    connect(maleSoundPackRadioButton, &QRadioButton::clicked, this, &SoundPackPage::onSoundPackChanged);
}

SoundPackPage::~SoundPackPage() {
    if (m_testHandlerId == 0) return;
    // The device is closed before its connection is destroyed, as the call needs the connection's
    // id.
    vmxclient_closePlaybackDevice(m_testHandlerId);
    vmxclient_destroyServerConnectionHandler(m_testHandlerId);
    m_testHandlerId = 0;
}

void SoundPackPage::initializePage() {
    showCurrentSoundPack();
}

void SoundPackPage::showCurrentSoundPack() {
    NotificationsSeam& service = notifications();
    const QString current = service.currentSoundPack();
    currentSoundPackLabel->setText(service.soundPackName(current));
    // For a pack that is neither of the two, the radio buttons stay as they were and only the
    // label names it.
    if (current == kFemalePack) femaleSoundPackRadioButton->setChecked(true);
    else if (current == kMalePack) maleSoundPackRadioButton->setChecked(true);
}

void SoundPackPage::onSoundPackChanged() {
    NotificationsSeam& service = notifications();
    const QString wanted = femaleSoundPackRadioButton->isChecked() ? kFemalePack
                           : maleSoundPackRadioButton->isChecked() ? kMalePack
                                                                   : QString();
    // Nothing is stored when no voice is checked or the pack is already the current one. The
    // redraw below follows in any case.
    if (!wanted.isEmpty() && service.currentSoundPack() != wanted) service.changeSoundPack(wanted);
    showCurrentSoundPack();
}

QString SoundPackPage::exampleFile(int number) {
    switch (number) {
    case 1: return QStringLiteral("channel_switched");
    case 2: return QStringLiteral("neutral_connection_connected_currentchannel");
    case 3: return QStringLiteral("neutral_switched_awayfromcurrentchannel");
    case 4: return QStringLiteral("channel_created");
    case 5: return QStringLiteral("you_were_poked");
    default: return {};
    }
}

void SoundPackPage::onTestSoundButtonClicked() {
    // The button is known only through the signal; a direct call has no sender, gives an empty
    // name and returns at the prefix test.
    QObject* button = sender();
    const QString name = button != nullptr ? button->objectName() : QString();
    if (!name.startsWith(kButtonPrefix)) return;
    // For testSoundButton_male_3 the rest "male_3" splits into "male" and "3", which leads to
    // sound/default_male/neutral_switched_awayfromcurrentchannel.wav under the application path.
    // That path must end with a separator, since the folder is appended directly.
    const QStringList parts = name.mid(kButtonPrefix.size()).split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (parts.size() != 2) {
        uilog::assertion(QStringLiteral("sl.size() == 2"));
        return;
    }
    const QString folder = ConfigLocation::applicationPath() + QStringLiteral("sound/default") +
                           (parts.at(0) == QLatin1String("male") ? QStringLiteral("_male") : QString()) +
                           QLatin1Char('/');
    bool isNumber = false;
    const QString file = exampleFile(parts.at(1).toInt(&isNumber));
    if (!isNumber || file.isEmpty()) {
        logError(QStringLiteral("Invalid soundpack wizard example file"));
        return;
    }
    const QString path = folder + file + QStringLiteral(".wav");

    if (m_testHandlerId == 0) {
        uint64 handler = 0;
        unsigned int error = vmxclient_spawnNewServerConnectionHandler(0, &handler);
        if (error != 0) {
            logError(QStringLiteral("Error spawning scHandlerID for playing test sound in wizard: ") +
                     QString::number(error));
            return;
        }
        m_testHandlerId = handler;
        const SetupWizard::PlaybackDevice playback = SetupWizard::defaultPlaybackDevice();
        error = vmxclient_openPlaybackDevice(m_testHandlerId, playback.mode.constData(), playback.device.constData());
        if (error != 0) {
            logError(QStringLiteral("Failed to open playback device for playing test sound in wizard: ") +
                     QString::number(error));
            // Resetting the id to 0 lets the next click try again from the start instead of
            // playing on a connection without an open device.
            vmxclient_destroyServerConnectionHandler(m_testHandlerId);
            m_testHandlerId = 0;
            return;
        }
        // Set once, when the connection is made, and passed as text: -3.5 becomes "-3.5". A
        // failure is only logged and the sound still plays.
        error = vmxclient_setPlaybackConfigValue(
            m_testHandlerId, "volume_factor_wave", QByteArray::number(playback.volumeFactorWaveDb, 'g', 6).constData());
        if (error != 0)
            logError(QStringLiteral("Error setting soundpack volume when playing test sound in wizard: ") +
                     QString::number(error));
    }
    const unsigned int error = vmxclient_playWaveFile(m_testHandlerId, path.toUtf8().constData());
    if (error != 0) logError(QStringLiteral("Error playing test sound in wizard: ") + QString::number(error));
}
