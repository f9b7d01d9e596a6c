/*
 * Keeps saved passwords and identities in an INI-like file that QSettings loads and stores through
 * readSecretsFile() and writeSecretsFile(). With a master password, the groups other than General
 * are encrypted into one value inside General, beside a salt and a hash. The read password opens
 * what is on disk and the write password closes the next version; they differ while a password
 * change is under way. Flags on the shared instance carry the outcome of the last read to the
 * writer, which refuses to replace a file nobody could read.
 */
#include "foundation/passwordconfigfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QUrl>

#include "foundation/clientencryption.h"
#include "foundation/configlocation.h"
#include "foundation/saltedcipher.h"
#include "foundation/uilog.h"

namespace {

// Each line starts with ';', which parseIniText() skips, so the warning is not read back as keys;
// writeSecretsFile() puts it in front again at every write.
const char kHeader[] =
    ";WARNING!!\n"
    ";THIS FILE CONTAINS ALL SAVED PASSWORDS AND IDENTITIES FOR VOCAMESH 3\n"
    ";DO NOT SHARE THIS FILE WITH ANYONE, NOT EVEN WITH THE HOSTER OF YOUR SERVERS OR WITH THE MAKERS OF VOCAMESH 3!!\n"
    ";DOING SO, CAN RESULT IN UNAUTHORIZED PERSONS GAINING ACCESS TO YOUR SERVERS,\n"
    ";AND EVEN WORSE, THEY CAN IMPERSONATE YOU AND THE SERVERS WILL NOT BE ABLE\n"
    ";TO TELL THE DIFFERENCE BETWEEN THEM AND YOU!! YOU HAVE BEEN WARNED!!\n";

const QString kGeneral = QStringLiteral("General");
const QString kEncrypted = QStringLiteral("encrypted");
const QString kSalt = QStringLiteral("salt");
const QString kHash = QStringLiteral("hash");
const QString kContent = QStringLiteral("content");

// Qt hands out a limited number of custom formats per process, so "vmxini"
// is registered once however often the owner is rebuilt.
QSettings::Format& registeredFormat() {
    static QSettings::Format format = QSettings::InvalidFormat;
    return format;
}

QString& filePathOverride() {
    static QString path;
    return path;
}

PasswordConfigFile::FileOperations& fileOperations() {
    static PasswordConfigFile::FileOperations operations;
    return operations;
}

// Empty and "0" mean plain text, other values mean encrypted; forceWriteKey() stores 0 or 1.
bool isEncryptedValue(const QString& value) { return !value.isEmpty() && value.trimmed() != QLatin1String("0"); }

// These keys describe one encrypted block. decodeSecretsFile() keeps them out of the settings map,
// so the writer makes new ones for its own block and a file turned plain carries no stale ones.
bool isFormatKey(const QString& key) { return key == kContent || key == kHash || key == kSalt; }

// Secrets are the user's alone, whatever the umask says.
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// Reads a secrets file with the given password into map; false (map empty)
// when the encrypted block does not match its hash.
bool decodeSecretsFile(QIODevice& device, QSettings::SettingsMap& map, const QString& password) {
    map.clear();
    QTextStream stream(&device);
    stream.setEncoding(QStringConverter::Utf8);
    const QMap<QString, QString> outer = parseIniText(stream);

    if (!isEncryptedValue(outer.value(kEncrypted))) {
        for (auto it = outer.cbegin(); it != outer.cend(); ++it)
            if (!isFormatKey(it.key())) map.insert(it.key(), it.value());
        return true;
    }

    ClientEncryption* crypto = ClientEncryption::instance();
    const QByteArray ciphertext = QByteArray::fromBase64(outer.value(kContent).toLatin1());
    QByteArray plaintext;
    // The cipher belongs to the caller, here and in writeSecretsFile(), and is deleted right after
    // use.
    SaltedCipher* cipher = crypto->createCipherWithSalt(outer.value(kSalt), password);
    const bool decrypted = cipher->decrypt(ciphertext, plaintext);
    delete cipher;
    // A wrong password shows as a failed decryption or as plaintext whose hash differs from the
    // stored one. The map is filled further down, so it is still empty here.
    if (!decrypted || QString::fromLatin1(crypto->sha512(plaintext).toBase64()) != outer.value(kHash)) return false;

    QTextStream inner(plaintext, QIODevice::ReadOnly);
    inner.setEncoding(QStringConverter::Utf8);
    const QMap<QString, QString> groups = parseIniText(inner);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) map.insert(it.key(), it.value());
    // Keys of General have no "/" and stand outside the block. Copying them keeps "encrypted" in
    // the map, which makes the next write encrypt again; grouped keys found outside the block are
    // ignored.
    for (auto it = outer.cbegin(); it != outer.cend(); ++it)
        if (!it.key().contains(QLatin1Char('/')) && !isFormatKey(it.key())) map.insert(it.key(), it.value());
    return true;
}

}  // namespace

PasswordConfigFile::PasswordConfigFile() { registerFormat(); }

PasswordConfigFile::~PasswordConfigFile() {
    delete m_settings;
    m_settings = nullptr;
}

void PasswordConfigFile::registerFormat() {
    QSettings::Format& format = registeredFormat();
    if (format == QSettings::InvalidFormat) {
        format = QSettings::registerFormat(QStringLiteral("vmxini"), readSecretsFile, writeSecretsFile,
                                           Qt::CaseSensitive);
        if (format == QSettings::InvalidFormat)
            uilog::debug(QStringLiteral("QSettings::registerFormat(vmxini..) returned invalid format"));
    }
    m_format = format;
}

void PasswordConfigFile::open() {
    m_settings = new QSettings(filePath(), m_format);
    // Written to a temporary file and renamed into place, never in place.
    m_settings->setAtomicSyncRequired(true);
}

// The QSettings is made on first use and loads the file at once, decrypting with the read
// password. For an encrypted file setMasterPassword() therefore has to come first. The path is
// fixed at that moment too: a later setFilePathForTesting() does not move an open QSettings.
QSettings* PasswordConfigFile::settings() {
    PasswordConfigFile* self = instance();
    if (!self->m_settings) self->open();
    return self->m_settings;
}

QString PasswordConfigFile::fileName() { return QStringLiteral("vmxclientui_qt.secrets.conf"); }

QString PasswordConfigFile::filePath() {
    if (!filePathOverride().isEmpty()) return filePathOverride();
    return ConfigLocation::configPath() + fileName();
}

// With "x.bak" and "x.1.bak" taken, the result is "x.2.bak", so an earlier backup is not
// overwritten.
QString PasswordConfigFile::nextBackupName(const QString& path) {
    QString name = path + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(name); ++n) name = path + QLatin1Char('.') + QString::number(n) + QStringLiteral(".bak");
    return name;
}

void PasswordConfigFile::setFilePathForTesting(const QString& path) { filePathOverride() = path; }

void PasswordConfigFile::setFileOperationsForTesting(const FileOperations& operations) {
    fileOperations() = operations;
}

// Looks at the file directly rather than through settings(), so it needs no password and does not
// trigger the first load. A missing or unreadable file counts as not encrypted.
bool PasswordConfigFile::isEncrypted() {
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    return isEncryptedValue(parseIniText(stream).value(kEncrypted));
}

// Tells which password the file already has; nothing is written. Changing the password on disk is
// the work of forceWriteKey().
void PasswordConfigFile::setMasterPassword(const QString& password) {
    PasswordConfigFile* self = instance();
    self->m_readPassword = password;
    self->m_writePassword = password;
}

// Decodes into a scratch map, so neither the settings nor the failed-read flag change and a wrong
// guess can be followed by another. A plain file accepts any password; a file that cannot be
// opened gives false.
bool PasswordConfigFile::checkMasterPassword() {
    PasswordConfigFile* self = instance();
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    QSettings::SettingsMap scratch;
    return decodeSecretsFile(file, scratch, self->m_readPassword);
}

QString PasswordConfigFile::masterPassword() { return instance()->m_writePassword; }

bool PasswordConfigFile::forceWriteKey(const QString& password) {
    PasswordConfigFile* self = instance();
    // The read password stays as it is until the write succeeds, because the file on disk still
    // needs the old one.
    self->m_writePassword = password;
    QSettings* s = settings();
    // An empty password stores 0, which makes the writer leave the groups in plain text.
    s->setValue(kEncrypted, password.isEmpty() ? 0 : 1);
    s->setValue(QStringLiteral("Global/forcewritekey"), QDateTime::currentSecsSinceEpoch());
    const quint64 writesBefore = self->m_writeCount;
    s->sync();
    // sync() returns no result. The count rises at the end of a complete writeSecretsFile(), so an
    // unchanged count means the write was refused, failed or did not happen.
    if (self->m_writeCount == writesBefore) return false;
    // The count rises before the temporary file is renamed into place; reading the bytes back
    // shows that the new version really arrived.
    QFile written(filePath());
    return written.open(QIODevice::ReadOnly) && written.readAll() == self->m_lastWritten;
}

// Puts the existing file aside under a free backup name, then writes a plain file with an empty
// password. The order matters: the write comes after a backup is known to exist. False means that
// no backup could be made or that the new file was not confirmed.
bool PasswordConfigFile::startWithoutDecrypting() {
    PasswordConfigFile* self = instance();
    const QString path = filePath();
    if (QFileInfo::exists(path)) {
        const QString backup = nextBackupName(path);
        const FileOperations& ops = fileOperations();
        // The unreadable file holds every identity and saved password; the
        // new file below would replace it. When it cannot be renamed it is
        // copied, and when neither works nothing is written: going on (the
        // rename's result unchecked) lost the user's secrets for good.
        bool kept = ops.rename ? ops.rename(path, backup) : QFile::rename(path, backup);
        if (!kept) kept = ops.copy ? ops.copy(path, backup) : QFile::copy(path, backup);
        if (!kept) {
            uilog::error(QStringLiteral("The secrets file could not be kept as a backup, so it is left as it is"));
            return false;
        }
        QFile::setPermissions(backup, kOwnerOnly);
        uilog::info(QStringLiteral("The secrets file that could not be decrypted was kept as %1").arg(backup));
    }
    // After a copy the old file is still in place and the failed read is still recorded, so
    // without this flag writeSecretsFile() would refuse.
    self->m_unreadableFileKept = true;
    return forceWriteKey(QString());
}

bool readSecretsFile(QIODevice& device, QSettings::SettingsMap& map) {
    PasswordConfigFile* self = PasswordConfigFile::instance();
    const bool ok = decodeSecretsFile(device, map, self->m_readPassword);
    // Remembered for writeSecretsFile(), which QSettings calls later with no knowledge of this
    // failure.
    self->m_lastReadFailed = !ok;
    return ok;
}

bool writeSecretsFile(QIODevice& device, const QSettings::SettingsMap& map) {
    PasswordConfigFile* self = PasswordConfigFile::instance();
    auto* file = qobject_cast<QFileDevice*>(&device);

    // A file that could not be read or decrypted holds data QSettings never
    // saw; writing now would replace it with the few keys set since.
    if (self->m_lastReadFailed && !self->m_unreadableFileKept && file && QFileInfo::exists(file->fileName())) {
        uilog::warning(QStringLiteral("The secrets file could not be read, so it is not replaced"));
        return false;
    }

    // Sorted maps give the same order of groups and keys at each write.
    QMap<QString, QMap<QString, QString>> groups;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString& fullKey = it.key();
        // Splits at the first slash: "a/b/c" becomes key "b/c" in group "a", and a key without a
        // slash goes to General.
        const qsizetype slash = fullKey.indexOf(QLatin1Char('/'));
        const QString group = slash < 0 ? kGeneral : fullKey.left(slash);
        const QString key = slash < 0 ? fullKey : fullKey.mid(slash + 1);
        const QString value = it.value().toString();
        // The format has no escape for line breaks: such a value would end
        // its line and could forge further keys.
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
            uilog::warning(QStringLiteral("Secrets file: the value of \"%1\" holds a line break and is not saved").arg(fullKey));
            continue;
        }
        groups[escapeIniKey(group, false)][escapeIniKey(key, false)] = value;
    }

    // General is taken out because it has to stay readable: it tells whether and how the rest is
    // encrypted. A key without a group is thus stored in plain text even when a password is set.
    QMap<QString, QString> general = groups.take(kGeneral);
    QString others;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) others += writeIniGroup(it.key(), it.value());

    const bool encrypted = general.contains(kEncrypted) && isEncryptedValue(general.value(kEncrypted));
    if (encrypted) {
        ClientEncryption* crypto = ClientEncryption::instance();
        const QByteArray plaintext = others.toUtf8();
        SaltedCipher* cipher = crypto->createCipher(self->m_writePassword);
        QByteArray ciphertext;
        // An empty salt counts as failure as well, since decodeSecretsFile() needs the salt to
        // build the same cipher again.
        const bool ok = !cipher->salt().isEmpty() && cipher->encrypt(plaintext, ciphertext);
        const QString salt = cipher->salt();
        delete cipher;
        // Without a working cipher the block cannot be written; the file on
        // disk stays as it was rather than losing its groups.
        if (!ok) {
            uilog::error(QStringLiteral("The secrets file could not be encrypted, so it is not written"));
            return false;
        }
        general[kSalt] = salt;
        // Hashed before encryption, over the same UTF-8 bytes that decodeSecretsFile() gets back
        // from decrypting.
        general[kHash] = QString::fromLatin1(crypto->sha512(plaintext).toBase64());
        general[kContent] = QString::fromLatin1(ciphertext.toBase64());
    }

    QByteArray bytes(kHeader);
    bytes += writeIniGroup(kGeneral, general).toUtf8();
    if (!encrypted) bytes += others.toUtf8();
    // Set before the first byte goes out, so the secrets are not written under wider permissions.
    if (file) file->setPermissions(kOwnerOnly);
    // A short write ends here, before the state below changes, so the flags and the read password
    // still fit the old file.
    if (device.write(bytes) != bytes.size()) return false;

    self->m_lastWritten = bytes;
    ++self->m_writeCount;
    // From now on the file holds what QSettings holds.
    self->m_lastReadFailed = false;
    self->m_unreadableFileKept = false;
    // The file is now closed with the write password, so the next load has to use it.
    self->m_readPassword = self->m_writePassword;
    return true;
}

// Gives a flat map of "group/key" to value, with General's keys unprefixed: "a=1" under "[Global]"
// becomes "Global/a". When a key occurs twice the later line wins.
QMap<QString, QString> parseIniText(QTextStream& stream) {
    QMap<QString, QString> result;
    QString group;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // A group line without ']' is skipped, so the keys after it stay in the group before.
            if (close < 0) continue;
            group = unescapeIniKey(line.mid(1, close - 1).trimmed()) + QLatin1Char('/');
            if (group == QLatin1String("General/")) group.clear();
            continue;
        }
        // The first '=' separates key and value, so Base64 padding at the end of a salt, hash or
        // content value survives. Key names hold no bare '=' because escapeIniKey() encodes it.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        result.insert(group + unescapeIniKey(line.left(eq).trimmed()), line.mid(eq + 1).trimmed());
    }
    return result;
}

// Group and keys must arrive escaped. Values are written as they are, which is why
// writeSecretsFile() leaves out those with line breaks.
QString writeIniGroup(const QString& group, const QMap<QString, QString>& entries) {
    QString text = QStringLiteral("\n[") + group + QStringLiteral("]\n");
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) text += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n');
    return text;
}

// Encodes the characters the format gives a meaning, such as '=', ']' and a leading ';'. "a=b/c"
// becomes "a%3Db/c", or "a%3Db%2Fc" with escapeSlash. The result is plain ASCII, so fromLatin1()
// loses nothing.
QString escapeIniKey(const QString& text, bool escapeSlash) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, escapeSlash ? QByteArray() : QByteArrayLiteral("/")));
}

// Undoes both forms of escapeIniKey(), since a bare slash passes through unchanged.
QString unescapeIniKey(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }
