#include "audio/uservolumewidget.h"

#include <QCloseEvent>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "foundation/iconmanager.h"
#include "foundation/uilog.h"
#include "serverview/serverview.h"
#include "widgets/windowcloseshortcut.h"

namespace {

const QString kChannel = QStringLiteral("ClientUI");
// The window stays open when its client leaves or its connection ends (a
// quit ends every connection before it closes the windows), and the
// library then refuses the calls: "invalid client id" for a client that
// left, "not connected" for a connection that ended, "invalid handler id"
// for a tab that was closed. None of them is an error of the window: logged
// as one, every quit with the window open wrote an ERROR line.
bool clientOrConnectionGone(unsigned int error) {
    return error == ERROR_invalid_clientid || error == ERROR_not_connected ||
           error == ERROR_invalid_server_connection_handler_id;
}

bool connectionEnded(uint64 scHandlerID) {
    int status = STATUS_DISCONNECTED;
    return vmxclient_getConnectionStatus(scHandlerID, &status) != ERROR_ok || status == STATUS_DISCONNECTED;
}

const UserVolumeContacts g_standIn;
const UserVolumeContacts* g_contacts = &g_standIn;

void logWithHandler(int level, const QString& text, uint64 scHandlerID) {
    uilog::write(level, text, kChannel, scHandlerID);
}

}  // namespace

QHash<UserVolumeWidget::Key, UserVolumeWidget*>& UserVolumeWidget::registry() {
    static QHash<Key, UserVolumeWidget*> windows;
    return windows;
}

void UserVolumeWidget::setContacts(const UserVolumeContacts* contacts) {
    g_contacts = contacts ? contacts : &g_standIn;
}

UserVolumeWidget::UserVolumeWidget(ServerView* view, anyID clientID, QWidget* parent)
    : UserVolumeWidget(view->getServerConnectionHandlerID(), view->getVolumeModifier(), clientID, parent) {
    connect(view, &ServerView::volumeModifierOfProfileChanged, this,
            &UserVolumeWidget::onVolumeModifierOfProfileChanged, Qt::DirectConnection);
}

UserVolumeWidget::UserVolumeWidget(uint64 scHandlerID, float masterVolume, anyID clientID, QWidget* parent)
    : ImprovedWidget(parent, kProgramWindowFlags), m_clientID(clientID), m_scHandlerID(scHandlerID), m_masterVolume(masterVolume) {
    setupUi(this);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_volume.png")));
    setAttribute(Qt::WA_DeleteOnClose);
    registry().insert(Key(m_scHandlerID, m_clientID), this);

    connect(dbSlider, &DBSlider::hintChanged, hintLabel, &QLabel::setText, Qt::DirectConnection);
    connect(dbSlider, &DBSlider::valueChanged, this, &UserVolumeWidget::onClientVolumeModifierChanged,
            Qt::DirectConnection);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &UserVolumeWidget::onAccepted, Qt::DirectConnection);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close, Qt::DirectConnection);

    QString nickname;
    QString uid;
    if (!getClientNameAndUid(&nickname, &uid)) {
        // Never usable; it leaves the registry when it is destroyed.
        m_unusable = true;
        deleteLater();
        return;
    }
    setWindowTitle(tr("Volume - %1").arg(nickname));
    m_openedNickname = nickname;
    m_openedUid = uid;
    float stored = 0.0f;
    if (g_contacts->storedModifier(uid, &stored)) m_storedModifier = stored;
    // Moving the slider here re-applies the modifier to the library at once.
    dbSlider->setDecibel(m_storedModifier + m_masterVolume);
    updateMasterLabel();
    new WindowCloseShortcut(this);
    restoreGeometry();
}

UserVolumeWidget::~UserVolumeWidget() {
    auto& windows = registry();
    const auto it = windows.constFind(Key(m_scHandlerID, m_clientID));
    if (it != windows.cend() && it.value() == this) windows.erase(it);
}

void UserVolumeWidget::showUserVolumeWidget(ServerView* view, anyID clientID) {
    if (!view) return;
    UserVolumeWidget* window = instance(view->getServerConnectionHandlerID(), clientID);
    if (!window) window = new UserVolumeWidget(view, clientID, ImprovedWidget::programWindow());
    showWindow(window);
}

void UserVolumeWidget::showWindow(UserVolumeWidget* window) {
    // A window that could not read its client (it left the server as the
    // menu opened) deletes itself at once; shown, it would flash up empty
    // and untitled on the screen before going.
    if (!window || window->m_unusable) return;
    window->show();
    window->raise();
    window->activateWindow();
}

bool UserVolumeWidget::hasInstance(uint64 scHandlerID, anyID clientID) {
    return registry().contains(Key(scHandlerID, clientID));
}

UserVolumeWidget* UserVolumeWidget::instance(uint64 scHandlerID, anyID clientID) {
    return registry().value(Key(scHandlerID, clientID), nullptr);
}

float UserVolumeWidget::clampModifier(float decibels) { return qBound(-kModifierLimit, decibels, kModifierLimit); }

void UserVolumeWidget::updateMasterLabel() {
    masterVolumeLabel->setText(QString::number(double(m_masterVolume), 'f', 1) + QStringLiteral(" dB"));
}

bool UserVolumeWidget::getClientNameAndUid(QString* nickname, QString* uid) const {
    char* text = nullptr;
    unsigned int error = vmxclient_getClientVariableAsString(m_scHandlerID, m_clientID, client_nickname, &text);
    if (error != ERROR_ok) {
        logWithHandler(LogLevel_ERROR,
                       QStringLiteral("Failed to get nickname when setting client volume modifier: ") +
                           QString::number(error),
                       m_scHandlerID);
        return false;
    }
    *nickname = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    text = nullptr;
    error = vmxclient_getClientVariableAsString(m_scHandlerID, m_clientID, client_unique_identifier, &text);
    if (error != ERROR_ok) {
        logWithHandler(LogLevel_ERROR,
                       QStringLiteral("Failed to get identifier when setting client volume modifier: ") +
                           QString::number(error),
                       m_scHandlerID);
        return false;
    }
    *uid = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    return true;
}

void UserVolumeWidget::setClientVolumeModifier(float sliderDecibel) {
    const float modifier = clampModifier(sliderDecibel - m_masterVolume);
    logWithHandler(LogLevel_INFO,
                   QStringLiteral("UserVolumeWidget::setClientVolumeModifier: ") + QString::number(m_clientID) +
                       QLatin1Char(' ') + QString::number(double(modifier)),
                   m_scHandlerID);
    const unsigned int error = vmxclient_setClientVolumeModifier(m_scHandlerID, m_clientID, modifier);
    if (error != ERROR_ok && !clientOrConnectionGone(error))
        logWithHandler(LogLevel_ERROR, QStringLiteral("Failed setting client volume modifier: ") + QString::number(error),
                       m_scHandlerID);
}

void UserVolumeWidget::onClientVolumeModifierChanged(float decibel) {
    setClientVolumeModifier(decibel);
    // Each correction comes back here, so the slider walks back in 1 dB steps
    // into the band the library accepts.
    const float modifier = decibel - m_masterVolume;
    if (modifier > kModifierLimit)
        dbSlider->setDecibel(decibel - 1.0f);
    else if (modifier < -kModifierLimit)
        dbSlider->setDecibel(decibel + 1.0f);
}

void UserVolumeWidget::onVolumeModifierOfProfileChanged(uint64 scHandlerID, float volumeModifier) {
    if (scHandlerID == m_scHandlerID) {
        // The client's own modifier stays; the slider follows the total.
        const float delta = volumeModifier - m_masterVolume;
        m_masterVolume = volumeModifier;
        dbSlider->setDecibel(dbSlider->decibel() + delta);
    }
    updateMasterLabel();
}

void UserVolumeWidget::onAccepted() {
    m_handled = true;
    QString nickname;
    QString uid;
    if (getClientNameAndUid(&nickname, &uid))
        g_contacts->setModifier(nickname, uid, clampModifier(dbSlider->decibel() - m_masterVolume));
    close();
}

void UserVolumeWidget::on_userVolumeRestoreButton_clicked() {
    QString nickname;
    QString uid;
    if (getClientNameAndUid(&nickname, &uid)) g_contacts->removeModifier(uid);
    setClientVolumeModifier(m_masterVolume);
    m_handled = true;
    close();
}

void UserVolumeWidget::closeEvent(QCloseEvent* event) {
    if (!m_handled) {
        if (m_masterVolume + m_storedModifier > kTotalCeiling) {
            m_storedModifier = kTotalCeiling - m_masterVolume;
            // After the connection ended (the quit's disconnect comes before
            // the windows close) the library cannot name the client: asked,
            // it wrote an ERROR line and the cap was lost.
            if (connectionEnded(m_scHandlerID)) {
                g_contacts->setModifier(m_openedNickname, m_openedUid, m_storedModifier);
            } else {
                QString nickname;
                QString uid;
                if (getClientNameAndUid(&nickname, &uid)) g_contacts->setModifier(nickname, uid, m_storedModifier);
            }
        }
        setClientVolumeModifier(m_masterVolume + m_storedModifier);
    }
    ImprovedWidget::closeEvent(event);
}
