#include "connectdialog.h"

#include "bookmarksstorage.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

#include "connectdialogsources.h"
#include "dialogprompts.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/scramble.h"
#include "namevalidator.h"
#include "shell/morelessbutton.h"
#include "shell/serverlink.h"
#include "textlimits.h"
#include "tools/settingsdatabase.h"
#include "widgets/defaultchannellineedit.h"

namespace {
const QString kGroup = QStringLiteral("Connecting");
const QString kLinkPrefix = QStringLiteral("vmxserver://");
constexpr quint16 kDefaultPort = 9987;
// The nickname rule of the identities: 3 to 30 characters.
constexpr int kNickMin = 3;
constexpr int kNickMax = 30;
const QString kMoreStateName = QStringLiteral("connectDialog");

QString secretKey(const char* key) {
    return kGroup + QLatin1Char('/') + QLatin1String(key);
}

QComboBox* profileBox(const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    box->setMaximumWidth(140);
    return box;
}

QLabel* buddyLabel(const QString& text, const char* name, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    if (buddy) label->setBuddy(buddy);
    return label;
}

void selectExact(QComboBox* box, const QString& text) {
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == text) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(0);
}

QString profileOf(const QComboBox* box) {
    return box->currentIndex() <= 0 ? QString() : box->currentText();
}
}  // namespace

// The same public host the first bookmark offers.
QString ConnectDialog::defaultServerHost() { return BookmarksStorage::defaultPublicHost(); }

ConnectDialog::ConnectDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    buildForm();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_connect.png")));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_advancedWidget->hide();
    m_nickLineEdit->setValidator(new NameValidator(kNickMin, kNickMax, m_nickLineEdit));

    connect(m_ipLineEdit, &QLineEdit::textChanged, this, &ConnectDialog::onEnteredValuesChanged);
    connect(m_nickLineEdit, &QLineEdit::textChanged, this, &ConnectDialog::onEnteredValuesChanged);
    connect(m_defaultChannelLineEdit, &DefaultChannelLineEdit::channelPathDropped, this,
            &ConnectDialog::onDefaultChannelPathDropped);
    connect(m_connectButton, &QPushButton::clicked, this, &ConnectDialog::on_connectButton_clicked);
    connect(m_connectNewTabButton, &QPushButton::clicked, this, &ConnectDialog::on_connectNewTabButton_clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_identitiesComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { on_identitiesComboBox_currentIndexChanged(m_identitiesComboBox->itemText(index)); });

    readSettings();
    syncLabelBuddyVisibility(this);
    m_moreButton->restoreState(kMoreStateName);
    onEnteredValuesChanged();
}

ConnectDialog::~ConnectDialog() {
    m_moreButton->saveState(kMoreStateName);
}

void ConnectDialog::buildForm() {
    setObjectName(QStringLiteral("connectDialog"));
    setWindowTitle(tr("Connect"));
    resize(443, 287);

    m_ipLineEdit = new QLineEdit(QStringLiteral("127.0.0.1"));
    m_ipLineEdit->setObjectName(QStringLiteral("ipLineEdit"));
    m_ipLineEdit->setToolTip(tr("Hostname or IP of the Vocamesh 3 server,\nfor example: ") + defaultServerHost() +
                             QStringLiteral(":9987"));
    m_nickLineEdit = new QLineEdit(QStringLiteral("VocameshUser"));
    m_nickLineEdit->setObjectName(QStringLiteral("nickLineEdit"));
    m_nickLineEdit->setToolTip(tr("Your requested nickname"));
    m_nickToShortWarning = new QLabel(tr("[Too Short]"));
    m_nickToShortWarning->setObjectName(QStringLiteral("nickToShortWarning"));
    QPalette warningPalette = m_nickToShortWarning->palette();
    warningPalette.setColor(QPalette::Active, QPalette::WindowText, QColor(255, 0, 0));
    warningPalette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(255, 0, 0));
    warningPalette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 111, 114));
    m_nickToShortWarning->setPalette(warningPalette);
    m_serverPasswordLineEdit = new QLineEdit;
    m_serverPasswordLineEdit->setObjectName(QStringLiteral("serverPasswordLineEdit"));
    m_serverPasswordLineEdit->setEchoMode(QLineEdit::Password);
    m_serverPasswordLineEdit->setToolTip(tr("Server password (optional)"));

    m_advancedWidget = new QWidget;
    m_advancedWidget->setObjectName(QStringLiteral("advancedWidget"));
    m_phoneticNicknameLineEdit = new QLineEdit;
    m_phoneticNicknameLineEdit->setObjectName(QStringLiteral("phoneticNicknameLineEdit"));
    m_phoneticNicknameLineEdit->setToolTip(tr("Your nickname written as phonemes (optional)"));
    m_phoneticNicknameLineEdit->setMaxLength(kNickMax);
    textlimits::guardWholeCharacters(m_phoneticNicknameLineEdit);
    m_defaultChannelLineEdit = new DefaultChannelLineEdit;
    m_defaultChannelLineEdit->setObjectName(QStringLiteral("defaultChannelLineEdit"));
    m_defaultChannelLineEdit->setToolTip(tr("Join this channel on login (optional)"));
    m_defaultChannelPasswordLineEdit = new QLineEdit;
    m_defaultChannelPasswordLineEdit->setObjectName(QStringLiteral("defaultChannelPasswordLineEdit"));
    m_defaultChannelPasswordLineEdit->setEchoMode(QLineEdit::Password);
    m_defaultChannelPasswordLineEdit->setToolTip(tr("Password of default channel (optional)"));
    m_tokenLineEdit = new QLineEdit;
    m_tokenLineEdit->setObjectName(QStringLiteral("tokenLineEdit"));
    m_tokenLineEdit->setToolTip(
        tr("One-time privilege key used after connecting.\nOnce used, the privilege key will become invalid."));
    m_identitiesComboBox = profileBox("identitiesComboBox");
    m_captureProfileComboBox = profileBox("captureProfileComboBox");
    m_playbackProfileComboBox = profileBox("playbackProfileComboBox");
    m_hotkeyProfileComboBox = profileBox("hotkeyProfileComboBox");
    m_soundPackComboBox = profileBox("soundPackComboBox");

    m_moreButton = new MoreLessButton;
    m_moreButton->setObjectName(QStringLiteral("moreButton"));
    m_connectButton = new QPushButton(tr("&Connect"));
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    m_connectButton->setDefault(true);
    m_connectNewTabButton = new QPushButton(tr("In New &Tab"));
    m_connectNewTabButton->setObjectName(QStringLiteral("connectNewTabButton"));
    m_cancelButton = new QPushButton(tr("Cancel"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_moreButton, &QPushButton::clicked, m_advancedWidget, &QWidget::setVisible);

    auto* main = new QVBoxLayout(this);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(buddyLabel(tr("Server &Address:"), "label_17", m_ipLineEdit));
    addressRow->addWidget(m_ipLineEdit);
    main->addLayout(addressRow);

    auto* loginGrid = new QGridLayout;
    auto* nickLabelRow = new QHBoxLayout;
    nickLabelRow->addWidget(buddyLabel(tr("&Nickname:"), "label_20", m_nickLineEdit));
    nickLabelRow->addWidget(m_nickToShortWarning);
    nickLabelRow->addStretch();
    loginGrid->addLayout(nickLabelRow, 0, 0);
    loginGrid->addWidget(buddyLabel(tr("Server &Password:"), "label", m_serverPasswordLineEdit), 0, 1);
    loginGrid->addWidget(m_nickLineEdit, 1, 0);
    loginGrid->addWidget(m_serverPasswordLineEdit, 1, 1);
    main->addLayout(loginGrid);

    auto* advanced = new QVBoxLayout(m_advancedWidget);
    advanced->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    advanced->addWidget(line);
    auto* details = new QGridLayout;
    details->addWidget(buddyLabel(tr("&Phonetic Nickname:"), "label_3", m_phoneticNicknameLineEdit), 0, 0);
    details->addWidget(m_phoneticNicknameLineEdit, 0, 1);
    details->addWidget(buddyLabel(tr("&Default Channel:"), "label_22", m_defaultChannelLineEdit), 1, 0);
    details->addWidget(m_defaultChannelLineEdit, 1, 1);
    details->addWidget(buddyLabel(tr("Channel &Password:"), "label_23", m_defaultChannelPasswordLineEdit), 2, 0);
    details->addWidget(m_defaultChannelPasswordLineEdit, 2, 1);
    details->addWidget(buddyLabel(tr("One-Time &Privilege Key:"), "label_4", m_tokenLineEdit), 3, 0);
    details->addWidget(m_tokenLineEdit, 3, 1);
    advanced->addLayout(details);
    auto* profiles = new QGridLayout;
    profiles->addWidget(buddyLabel(tr("&Identity:"), "identitiesLabel", m_identitiesComboBox), 0, 0);
    profiles->addWidget(m_identitiesComboBox, 0, 1);
    profiles->addWidget(buddyLabel(tr("&Capture Profile:"), "label_19", m_captureProfileComboBox), 1, 0);
    profiles->addWidget(m_captureProfileComboBox, 1, 1);
    profiles->addWidget(buddyLabel(tr("&Playback Profile:"), "label_21", m_playbackProfileComboBox), 2, 0);
    profiles->addWidget(m_playbackProfileComboBox, 2, 1);
    profiles->addWidget(buddyLabel(tr("Hotkey Profile:"), "label_2", nullptr), 3, 0);
    profiles->addWidget(m_hotkeyProfileComboBox, 3, 1);
    profiles->addWidget(buddyLabel(tr("Sound Pack:"), "label_5", nullptr), 4, 0);
    profiles->addWidget(m_soundPackComboBox, 4, 1);
    advanced->addLayout(profiles);
    main->addWidget(m_advancedWidget);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_moreButton);
    buttons->addStretch();
    buttons->addWidget(m_connectButton);
    buttons->addWidget(m_connectNewTabButton);
    buttons->addWidget(m_cancelButton);
    main->addLayout(buttons);

    QWidget* order[] = {m_ipLineEdit,
                        m_nickLineEdit,
                        m_serverPasswordLineEdit,
                        m_phoneticNicknameLineEdit,
                        m_defaultChannelLineEdit,
                        m_defaultChannelPasswordLineEdit,
                        m_tokenLineEdit,
                        m_identitiesComboBox,
                        m_captureProfileComboBox,
                        m_playbackProfileComboBox,
                        m_hotkeyProfileComboBox,
                        m_soundPackComboBox,
                        m_moreButton,
                        m_connectButton,
                        m_connectNewTabButton,
                        m_cancelButton};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void ConnectDialog::readSettings() {
    SettingsDatabase* db = SettingsDatabase::instance();
    const ConnectDialogSources& sources = ConnectDialogSources::current();
    QSettings* secrets = PasswordConfigFile::settings();

    const auto profileSetting = [&](const char* key, const QString& kind) {
        const QString k = QLatin1String(key);
        // A stored empty value selects "None": the default only fills in
        // for a key that was never written.
        if (!db->exists(kGroup, k)) return sources.defaultProfile(kind);
        return db->getValue(kGroup, k).toString();
    };
    const QString capture = profileSetting("LastUsedServerCaptureProfile", QStringLiteral("Capture"));
    const QString playback = profileSetting("LastUsedServerPlaybackProfile", QStringLiteral("Playback"));
    const QString hotkeys = profileSetting("LastUsedServerHotkeyProfile", QStringLiteral("Hotkeys"));

    QString address = db->getValue(kGroup, QStringLiteral("LastUsedServer"), defaultServerHost()).toString();
    const uint port = db->getValue(kGroup, QStringLiteral("LastUsedServerPort"), kDefaultPort).toUInt();
    const QString nickname = db->getValue(kGroup, QStringLiteral("LastUsedServerNickName")).toString();
    const QString identity = db->getValue(kGroup, QStringLiteral("LastUsedServerIdentity")).toString();
    const QString defaultChannel = db->getValue(kGroup, QStringLiteral("LastUsedServerDefaultChannel")).toString();
    const QString phonetic = db->getValue(kGroup, QStringLiteral("LastUsedPhoneticNickname")).toString();
    const QString soundPack = db->getValue(kGroup, QStringLiteral("LastUsedServerSoundPack")).toString();
    const QString password = unscrambleText(secrets->value(secretKey("LastUsedServerPassword")).toString());
    const QString channelPassword =
        unscrambleText(secrets->value(secretKey("LastUsedServerDefaultChannelPassword")).toString());

    if (!address.contains(QLatin1Char(':')) && port != kDefaultPort) address += QLatin1Char(':') + QString::number(port);
    m_ipLineEdit->setText(address);
    m_serverPasswordLineEdit->setText(password);
    m_defaultChannelLineEdit->setText(defaultChannel);
    m_defaultChannelPasswordLineEdit->setText(channelPassword);

    const auto fillProfiles = [&](QComboBox* box, const QString& kind, const QString& selected) {
        box->addItem(tr("None"));
        box->addItems(sources.profileNames(kind));
        selectExact(box, selected);
    };
    fillProfiles(m_captureProfileComboBox, QStringLiteral("Capture"), capture);
    fillProfiles(m_playbackProfileComboBox, QStringLiteral("Playback"), playback);
    fillProfiles(m_hotkeyProfileComboBox, QStringLiteral("Hotkeys"), hotkeys);

    m_soundPackComboBox->addItem(tr("Default"));
    const QList<ConnectDialogSources::SoundPack> packs = sources.soundPacks();
    int packIndex = 0;
    for (int i = 0; i < packs.size(); ++i) {
        m_soundPackComboBox->addItem(packs.at(i).displayName, packs.at(i).folder);
        if (!soundPack.isEmpty() && packIndex == 0 && packs.at(i).folder == soundPack) packIndex = i + 1;
    }
    m_soundPackComboBox->setCurrentIndex(packIndex);

    const QStringList identities = sources.identityList();
    const QString chosen =
        identity.isEmpty() || !identities.contains(identity) ? sources.defaultIdentityName() : identity;
    m_identitiesComboBox->addItems(identities);
    const int chosenIndex = identities.indexOf(chosen);
    if (chosenIndex >= 0) m_identitiesComboBox->setCurrentIndex(chosenIndex);

    if (!nickname.isEmpty()) m_nickLineEdit->setText(textlimits::leftWhole(nickname.trimmed(), kNickMax));
    m_phoneticNicknameLineEdit->setMaxLength(kNickMax);
    m_phoneticNicknameLineEdit->setText(textlimits::leftWhole(phonetic.trimmed(), kNickMax));
}

void ConnectDialog::onEnteredValuesChanged() {
    const bool nickAcceptable = m_nickLineEdit->hasAcceptableInput();
    const bool enabled = nickAcceptable && m_ipLineEdit->hasAcceptableInput();
    m_connectButton->setEnabled(enabled);
    m_connectNewTabButton->setEnabled(enabled);
    m_nickToShortWarning->setVisible(!nickAcceptable);
}

void ConnectDialog::on_connectButton_clicked() {
    connectRequested(false);
}

void ConnectDialog::on_connectNewTabButton_clicked() {
    connectRequested(true);
}

void ConnectDialog::on_identitiesComboBox_currentIndexChanged(const QString& identity) {
    const ConnectDialogSources& sources = ConnectDialogSources::current();
    m_nickLineEdit->setText(textlimits::leftWhole(sources.nickname(identity), kNickMax));
    m_phoneticNicknameLineEdit->setText(textlimits::leftWhole(sources.phoneticNickname(identity), kNickMax));
}

void ConnectDialog::onDefaultChannelPathDropped(const QString& path) {
    m_defaultChannelLineEdit->setText(path);
}

void ConnectDialog::connectRequested(bool inNewTab) {
    const QString typed = m_ipLineEdit->text();
    QString text = typed.trimmed();
    quint16 port = kDefaultPort;
    const bool isLink = text.startsWith(kLinkPrefix);
    QString host;
    if (isLink) {
        host = text;
    } else {
        const QUrl url(text);
        if (!url.scheme().isEmpty() && text.contains(QStringLiteral("://")))
            text = text.mid(text.indexOf(QStringLiteral("://")) + 3);
        const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
        host = parts.first();
        if (parts.size() == 2) {
            bool ok = false;
            const qulonglong value = parts.at(1).toULongLong(&ok, 10);
            if (ok && value > 65535) {
                // A 16-bit port cut from a larger number would connect to
                // another server; the user is told instead.
                DialogPrompts::current().warning(
                    this, tr("Connect"),
                    tr("The port %1 does not exist: ports go only up to 65535.").arg(parts.at(1)));
                return;
            }
            if (ok) port = static_cast<quint16>(value);
        }
    }

    const ConnectDialogSources& sources = ConnectDialogSources::current();
    ConnectInfo info;
    info.address = host;
    info.port = port;
    info.nickname = m_nickLineEdit->text().trimmed();
    info.phoneticNickname = m_phoneticNicknameLineEdit->text().trimmed();
    info.serverPassword = m_serverPasswordLineEdit->text();
    info.captureProfile = profileOf(m_captureProfileComboBox);
    info.playbackProfile = profileOf(m_playbackProfileComboBox);
    info.hotkeyProfile = profileOf(m_hotkeyProfileComboBox);
    info.defaultChannel = m_defaultChannelLineEdit->text();
    info.defaultChannelPassword = m_defaultChannelPasswordLineEdit->text();
    info.identity = m_identitiesComboBox->currentText();
    info.privilegeKey = m_tokenLineEdit->text();
    const QString packFolder = m_soundPackComboBox->currentData().toString();
    info.soundPack = packFolder.isEmpty() ? sources.currentSoundPack() : packFolder;

    if (isLink) {
        ServerLinkFields fields;
        fields.nickname = info.nickname;
        fields.serverPassword = info.serverPassword;
        fields.defaultChannel = info.defaultChannel;
        fields.defaultChannelPassword = info.defaultChannelPassword;
        fields.privilegeKey = info.privilegeKey;
        QString error;
        serverlink::parseServerLink(text.mid(kLinkPrefix.size()), fields, false, &error);
        if (fields.address.isEmpty()) {
            DialogPrompts::current().warning(this, tr("Connect"), error.isEmpty() ? tr("The server link names no address.") : error);
            return;
        }
        info.address = fields.address;
        info.port = fields.port;
        info.nickname = fields.nickname;
        info.serverPassword = fields.serverPassword;
        info.defaultChannel = fields.defaultChannel;
        info.defaultChannelPassword = fields.defaultChannelPassword;
        info.privilegeKey = fields.privilegeKey;
        info.defaultChannelId = fields.defaultChannelId;
    }

    SettingsDatabase* db = SettingsDatabase::instance();
    QSettings* secrets = PasswordConfigFile::settings();
    if (db->exists(kGroup, QStringLiteral("LastUsedServerPort"))) db->remove(kGroup, QStringLiteral("LastUsedServerPort"));
    // A link keeps its passwords and privilege key in its query; those
    // values never go into the settings database.
    const QString storedAddress =
        isLink ? QString(kLinkPrefix + serverlink::redactedServerLink(text.mid(kLinkPrefix.size())))
               : (port == kDefaultPort ? host : typed);
    db->setValue(kGroup, QStringLiteral("LastUsedServer"), storedAddress);
    db->setValue(kGroup, QStringLiteral("LastUsedServerNickName"), m_nickLineEdit->text().trimmed());
    db->setValue(kGroup, QStringLiteral("LastUsedServerIdentity"), m_identitiesComboBox->currentText());
    secrets->setValue(secretKey("LastUsedServerPassword"), scrambleText(m_serverPasswordLineEdit->text()));
    db->setValue(kGroup, QStringLiteral("LastUsedServerCaptureProfile"), profileOf(m_captureProfileComboBox));
    db->setValue(kGroup, QStringLiteral("LastUsedServerPlaybackProfile"), profileOf(m_playbackProfileComboBox));
    db->setValue(kGroup, QStringLiteral("LastUsedServerHotkeyProfile"), profileOf(m_hotkeyProfileComboBox));
    db->setValue(kGroup, QStringLiteral("LastUsedServerDefaultChannel"), m_defaultChannelLineEdit->text());
    secrets->setValue(secretKey("LastUsedServerDefaultChannelPassword"),
                      scrambleText(m_defaultChannelPasswordLineEdit->text()));
    db->setValue(kGroup, QStringLiteral("LastUsedPhoneticNickname"), m_phoneticNicknameLineEdit->text().trimmed());
    db->setValue(kGroup, QStringLiteral("LastUsedServerSoundPack"), packFolder);
    secrets->sync();

    emit connectDataEntered(info, inNewTab);
    accept();
}
