/*
 * Fills a connection form from the last used values and, on connect, turns it into a ConnectInfo.
 * readSettings takes plain values from the settings database and passwords from the secrets file,
 * and gets the lists to choose from out of ConnectDialogSources. Edits of address and nickname run
 * onEnteredValuesChanged, which guards both connect buttons. Either button ends in
 * connectRequested, which reads the address, collects the fields, stores them, emits
 * connectDataEntered and closes the dialog, in that order. An address it refuses leaves the dialog
 * open with nothing stored or sent.
 */
#include "connectdialog.h"
#include "ui_connectdialog.h"

#include "bookmarksstorage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include "connectdialogsources.h"
#include "widgets/dialogprompts.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/scramble.h"
#include "foundation/serveraddress.h"
#include "namevalidator.h"
#include "shell/morelessbutton.h"
#include "shell/serverlink.h"
#include "textlimits.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/defaultchannellineedit.h"

namespace {
// Serves twice: as the group in the settings database and, through secretKey, as the prefix of the
// keys in the secrets file.
const QString kGroup = QStringLiteral("Connecting");
const QString kLinkPrefix = QStringLiteral("vmxserver://");
constexpr quint16 kDefaultPort = 9987;
// The nickname rule of the identities: 3 to 30 characters.
constexpr int kNickMin = 3;
constexpr int kNickMax = 30;
const QString kMoreStateName = QStringLiteral("connectDialog");

// Gives "Connecting/LastUsedServerPassword" for "LastUsedServerPassword"; QSettings reads the
// slash as a group separator.
QString secretKey(const char* key) {
    return kGroup + QLatin1Char('/') + QLatin1String(key);
}

// Compares case-sensitively and takes the first match. A text that is not in the list, such as a
// profile deleted since the last connect, falls back to entry 0, which is "None" in the profile
// boxes.
void selectExact(QComboBox* box, const QString& text) {
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == text) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(0);
}

// Entry 0 is the translated "None" and -1 means no selection; both become an empty string, so the
// stored value does not depend on the language. readSettings turns an empty stored value back into
// entry 0 through selectExact.
QString profileOf(const QComboBox* box) {
    return box->currentIndex() <= 0 ? QString() : box->currentText();
}
}  // namespace

// The same public host the first bookmark offers.
QString ConnectDialog::defaultServerHost() { return BookmarksStorage::defaultPublicHost(); }

ConnectDialog::ConnectDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::ConnectDialog>()) {
    // Has to come first: the widgets used below exist only after setupUi has run. It also connects
    // the on_..._clicked slots by name.
    buildForm();
    // Accepting or rejecting also deletes the dialog, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_connect.png")));
    m_ui->advancedWidget->hide();
    m_ui->nickLineEdit->setValidator(new NameValidator(kNickMin, kNickMax, m_ui->nickLineEdit));

    connect(m_ui->ipLineEdit, &QLineEdit::textChanged, this, &ConnectDialog::onEnteredValuesChanged);
    connect(m_ui->nickLineEdit, &QLineEdit::textChanged, this, &ConnectDialog::onEnteredValuesChanged);
    connect(m_ui->defaultChannelLineEdit, &DefaultChannelLineEdit::channelPathDropped, this,
            &ConnectDialog::onDefaultChannelPathDropped);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before readSettings on purpose: choosing the identity there runs this slot, which
    // fills in that identity's nicknames before the stored ones are applied.
    connect(m_ui->identitiesComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { onIdentitiesComboBoxCurrentIndexChanged(m_ui->identitiesComboBox->itemText(index)); });

    readSettings();
    syncLabelBuddyVisibility(this);
    m_ui->moreButton->restoreState(kMoreStateName);
    // textChanged fires only on a real change, so a nickname left empty by readSettings would not
    // have set the buttons and the warning.
    onEnteredValuesChanged();
}

ConnectDialog::~ConnectDialog() {
    // Runs however the dialog was closed, so the state is kept after a cancel too. m_ui is still
    // alive here, since members are destroyed after the destructor's body.
    m_ui->moreButton->saveState(kMoreStateName);
}

void ConnectDialog::buildForm() {
    m_ui->setupUi(this);
    // The example names the public host, which only the code knows.
    m_ui->ipLineEdit->setToolTip(tr("Hostname or IP of the Vocamesh 3 server,\nfor example: ") + defaultServerHost() +
                                 QStringLiteral(":9987"));
    textlimits::guardWholeCharacters(m_ui->phoneticNicknameLineEdit);
    // clicked passes on the button's checked state, which becomes the visibility of the advanced
    // part.
    connect(m_ui->moreButton, &QPushButton::clicked, m_ui->advancedWidget, &QWidget::setVisible);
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
    // Passwords are held scrambled in the secrets file, not in the settings database;
    // connectRequested writes them back the same way.
    const QString password = unscrambleText(secrets->value(secretKey("LastUsedServerPassword")).toString());
    const QString channelPassword =
        unscrambleText(secrets->value(secretKey("LastUsedServerDefaultChannelPassword")).toString());

    // An old store may still hold the port apart; an IPv6 host then goes
    // in brackets so that the port stays readable.
    if ((!address.contains(QLatin1Char(':')) || serveraddress::isIpv6Literal(address)) && port != kDefaultPort)
        address = serveraddress::join(address, port);
    // A stored "example.com:9988" already has a colon and is shown as it is. The separate port
    // counts only until the next connect, which removes its key.
    m_ui->ipLineEdit->setText(address);
    m_ui->serverPasswordLineEdit->setText(password);
    m_ui->defaultChannelLineEdit->setText(defaultChannel);
    m_ui->defaultChannelPasswordLineEdit->setText(channelPassword);

    const auto fillProfiles = [&](QComboBox* box, const QString& kind, const QString& selected) {
        // "None" must stay the first entry: selectExact falls back to index 0 and profileOf reads
        // index 0 as no profile.
        box->addItem(tr("None"));
        box->addItems(sources.profileNames(kind));
        selectExact(box, selected);
    };
    fillProfiles(m_ui->captureProfileComboBox, QStringLiteral("Capture"), capture);
    fillProfiles(m_ui->playbackProfileComboBox, QStringLiteral("Playback"), playback);
    fillProfiles(m_ui->hotkeyProfileComboBox, QStringLiteral("Hotkeys"), hotkeys);

    // This entry carries no folder as data, which is how connectRequested tells it from a real
    // pack.
    m_ui->soundPackComboBox->addItem(tr("Default"));
    const QList<ConnectDialogSources::SoundPack> packs = sources.soundPacks();
    int packIndex = 0;
    for (int i = 0; i < packs.size(); ++i) {
        m_ui->soundPackComboBox->addItem(packs.at(i).displayName, packs.at(i).folder);
        // The box is one ahead of the list because of "Default": with folders a, b, c and "b"
        // stored, i is 1 and the index becomes 2. The test for 0 keeps the first match, and a pack
        // that is gone leaves "Default" selected.
        if (!soundPack.isEmpty() && packIndex == 0 && packs.at(i).folder == soundPack) packIndex = i + 1;
    }
    m_ui->soundPackComboBox->setCurrentIndex(packIndex);

    const QStringList identities = sources.identityList();
    const QString chosen =
        identity.isEmpty() || !identities.contains(identity) ? sources.defaultIdentityName() : identity;
    // A stored identity that no longer exists has been replaced by the default one above. If that
    // is not in the list either, indexOf gives -1 and the box keeps the entry it has.
    m_ui->identitiesComboBox->addItems(identities);
    const int chosenIndex = identities.indexOf(chosen);
    if (chosenIndex >= 0) m_ui->identitiesComboBox->setCurrentIndex(chosenIndex);

    // Has to follow the choice of identity, whose slot overwrites both nickname fields. An empty
    // stored nickname leaves the identity's own in place.
    if (!nickname.isEmpty()) m_ui->nickLineEdit->setText(textlimits::leftWhole(nickname.trimmed(), kNickMax));
    m_ui->phoneticNicknameLineEdit->setMaxLength(kNickMax);
    m_ui->phoneticNicknameLineEdit->setText(textlimits::leftWhole(phonetic.trimmed(), kNickMax));
}

// The validator wants at least 3 characters, so a nickname of 2 is not acceptable, which turns
// both buttons off and shows the warning. The warning follows the nickname alone; a bad address
// only turns the buttons off.
void ConnectDialog::onEnteredValuesChanged() {
    const bool nickAcceptable = m_ui->nickLineEdit->hasAcceptableInput();
    const bool enabled = nickAcceptable && m_ui->ipLineEdit->hasAcceptableInput();
    m_ui->connectButton->setEnabled(enabled);
    m_ui->connectNewTabButton->setEnabled(enabled);
    m_ui->nickToShortWarning->setVisible(!nickAcceptable);
}

void ConnectDialog::on_connectButton_clicked() {
    connectRequested(false);
}

void ConnectDialog::on_connectNewTabButton_clicked() {
    connectRequested(true);
}

// Replaces whatever was typed in both nickname fields. Setting the nickname fires textChanged when
// the text differs, so the buttons follow without a call here.
void ConnectDialog::onIdentitiesComboBoxCurrentIndexChanged(const QString& identity) {
    const ConnectDialogSources& sources = ConnectDialogSources::current();
    m_ui->nickLineEdit->setText(textlimits::leftWhole(sources.nickname(identity), kNickMax));
    m_ui->phoneticNicknameLineEdit->setText(textlimits::leftWhole(sources.phoneticNickname(identity), kNickMax));
}

void ConnectDialog::onDefaultChannelPathDropped(const QString& path) {
    m_ui->defaultChannelLineEdit->setText(path);
}

// Both early returns lie before the first write to the settings, so a refused address changes
// nothing that is remembered. The stored values must be written before accept(), which leads to
// the dialog's deletion.
void ConnectDialog::connectRequested(bool inNewTab) {
    const QString typed = m_ui->ipLineEdit->text();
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
        // "[v6 address]:port" and a bare IPv6 address keep their colons;
        // other text is split at ":" (a port only with exactly two parts).
        const serveraddress::Split split = serveraddress::split(text);
        host = split.host;
        if (split.hasPort) {
            bool ok = false;
            const qulonglong value = split.portText.toULongLong(&ok, 10);
            if (ok && value > 65535) {
                // A 16-bit port cut from a larger number would connect to
                // another server; the user is told instead.
                DialogPrompts::current().warning(
                    this, tr("Connect"),
                    tr("The port %1 does not exist: ports go only up to 65535.").arg(split.portText));
                return;
            }
            // A port text that is not a number leaves 9987 in place.
            if (ok) port = static_cast<quint16>(value);
        }
    }

    const ConnectDialogSources& sources = ConnectDialogSources::current();
    ConnectInfo info;
    info.address = host;
    info.port = port;
    info.nickname = m_ui->nickLineEdit->text().trimmed();
    info.phoneticNickname = m_ui->phoneticNicknameLineEdit->text().trimmed();
    info.serverPassword = m_ui->serverPasswordLineEdit->text();
    info.captureProfile = profileOf(m_ui->captureProfileComboBox);
    info.playbackProfile = profileOf(m_ui->playbackProfileComboBox);
    info.hotkeyProfile = profileOf(m_ui->hotkeyProfileComboBox);
    info.defaultChannel = m_ui->defaultChannelLineEdit->text();
    info.defaultChannelPassword = m_ui->defaultChannelPasswordLineEdit->text();
    info.identity = m_ui->identitiesComboBox->currentText();
    info.privilegeKey = m_ui->tokenLineEdit->text();
    // "Default" gives an empty folder. The connection then uses the sound pack currently set,
    // while the empty value itself is stored below, so the choice stays "Default" and follows
    // later changes of that setting.
    const QString packFolder = m_ui->soundPackComboBox->currentData().toString();
    info.soundPack = packFolder.isEmpty() ? sources.currentSoundPack() : packFolder;

    if (isLink) {
        // The typed values go in first, so a field the parser does not set keeps what the user
        // entered. All of them are copied back into info after a successful parse.
        ServerLinkFields fields;
        fields.nickname = info.nickname;
        fields.serverPassword = info.serverPassword;
        fields.defaultChannel = info.defaultChannel;
        fields.defaultChannelPassword = info.defaultChannelPassword;
        fields.privilegeKey = info.privilegeKey;
        QString error;
        serverlink::parseServerLink(text.mid(kLinkPrefix.size()), fields, false, &error);
        // A link the parser refuses (a port above 65535, an unclosed
        // bracket) would connect somewhere the user did not name, so it is
        // told instead. A link without an address is sent as it is, like an
        // empty typed address: the server tab says the address is invalid.
        if (!error.isEmpty()) {
            DialogPrompts::current().warning(this, tr("Connect"), error);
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
    // The address itself now carries any other port. A left-over 9988 would be joined by
    // readSettings to the next address stored without a port.
    if (db->exists(kGroup, QStringLiteral("LastUsedServerPort"))) db->remove(kGroup, QStringLiteral("LastUsedServerPort"));
    // A link's passwords and privilege key never go into the settings
    // database. The link is remembered without those keys, and the
    // passwords it connected with go to the secrets file below like typed
    // ones: a link remembered with "password=" left empty would clear the
    // password at the next connect and the login would be refused.
    const QString storedAddress =
        isLink ? QString(kLinkPrefix + serverlink::linkWithoutSecrets(text.mid(kLinkPrefix.size())))
               : (port == kDefaultPort ? host : typed);
    // The default port is dropped: "example.com:9987" is stored as "example.com", but
    // "example.com:9988" as typed, since the port is kept nowhere else.
    db->setValue(kGroup, QStringLiteral("LastUsedServer"), storedAddress);
    // Taken from the field, not from info: a nickname or default channel named by a link applies
    // to this connection and does not replace the remembered one. The two passwords below do come
    // from info.
    db->setValue(kGroup, QStringLiteral("LastUsedServerNickName"), m_ui->nickLineEdit->text().trimmed());
    db->setValue(kGroup, QStringLiteral("LastUsedServerIdentity"), m_ui->identitiesComboBox->currentText());
    secrets->setValue(secretKey("LastUsedServerPassword"), scrambleText(info.serverPassword));
    db->setValue(kGroup, QStringLiteral("LastUsedServerCaptureProfile"), profileOf(m_ui->captureProfileComboBox));
    db->setValue(kGroup, QStringLiteral("LastUsedServerPlaybackProfile"), profileOf(m_ui->playbackProfileComboBox));
    db->setValue(kGroup, QStringLiteral("LastUsedServerHotkeyProfile"), profileOf(m_ui->hotkeyProfileComboBox));
    db->setValue(kGroup, QStringLiteral("LastUsedServerDefaultChannel"), m_ui->defaultChannelLineEdit->text());
    secrets->setValue(secretKey("LastUsedServerDefaultChannelPassword"), scrambleText(info.defaultChannelPassword));
    db->setValue(kGroup, QStringLiteral("LastUsedPhoneticNickname"), m_ui->phoneticNicknameLineEdit->text().trimmed());
    db->setValue(kGroup, QStringLiteral("LastUsedServerSoundPack"), packFolder);
    // Writes the secrets file now rather than whenever QSettings next gets round to it, so the
    // passwords are on disk before the connection starts.
    secrets->sync();

    // Directly connected receivers run inside this emit, while the dialog and info still exist;
    // closing comes after.
    emit connectDataEntered(info, inNewTab);
    accept();
}
