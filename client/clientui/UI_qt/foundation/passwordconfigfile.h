#pragma once
// The secrets file: identities, saved passwords and logins, kept apart from
// the settings database in "vmxclientui_qt.secrets.conf" in the
// configuration folder. It is an INI-style file of our own format "vmxini":
// a warning header, the group "General" in the clear and, once the user set
// a master password, every other group as one encrypted, hash-checked block.
//
// Callers only use the QSettings object settings() returns. The start-up
// checks the master password before anything opens the file, because an
// unreadable file opens as empty.

#include <QIODevice>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QTextStream>

#include <functional>

#include "foundation/singleton.h"

class PasswordConfigFile : public Singleton<PasswordConfigFile> {
    friend class Singleton<PasswordConfigFile>;
    friend bool readSecretsFile(QIODevice& device, QSettings::SettingsMap& map);
    friend bool writeSecretsFile(QIODevice& device, const QSettings::SettingsMap& map);

public:
    // The file's QSettings, opened on first use; owned by the instance.
    static QSettings* settings();
    // True when the file on disk says its groups are encrypted. A missing or
    // unreadable file is not.
    static bool isEncrypted();
    // The password used to read and to write from now on.
    static void setMasterPassword(const QString& password);
    // Whether the file reads with the current password (a plain file does).
    static bool checkMasterPassword();
    static QString masterPassword();
    // Rewrites the file at once under a new master password; an empty one
    // removes the encryption. True when the new file is on disk.
    static bool forceWriteKey(const QString& password);
    // Keeps a file that cannot be decrypted as a backup and starts with an
    // empty, unencrypted one. Nothing is written unless the backup exists
    // (renamed, else copied); false then.
    static bool startWithoutDecrypting();

    // "vmxclientui_qt.secrets.conf"
    static QString fileName();
    static QString filePath();
    // The first free backup name: path + ".bak", then path + ".1.bak", ...
    static QString nextBackupName(const QString& path);

    // Tests: another file (empty: the configuration folder's).
    static void setFilePathForTesting(const QString& path);
    // Tests: the two ways the backup is made (empty members: QFile).
    struct FileOperations {
        std::function<bool(const QString& from, const QString& to)> rename;
        std::function<bool(const QString& from, const QString& to)> copy;
    };
    static void setFileOperationsForTesting(const FileOperations& operations);

    QSettings::Format format() const { return m_format; }

private:
    PasswordConfigFile();
    ~PasswordConfigFile() override;

    void registerFormat();
    void open();

    QString m_readPassword;
    QString m_writePassword;
    QSettings* m_settings = nullptr;
    QSettings::Format m_format = QSettings::InvalidFormat;

    // The last read of the file through QSettings failed: its bytes are
    // still on disk and must not be replaced by what little QSettings holds.
    bool m_lastReadFailed = false;
    // startWithoutDecrypting kept the unreadable file as a backup, so the
    // next write may replace it.
    bool m_unreadableFileKept = false;
    // What the last write put into its file (to confirm it reached the disk).
    QByteArray m_lastWritten;
    quint64 m_writeCount = 0;
};

// The format's read and write functions.
bool readSecretsFile(QIODevice& device, QSettings::SettingsMap& map);
bool writeSecretsFile(QIODevice& device, const QSettings::SettingsMap& map);

// INI text to a map from full key (group "/" key; top-level keys alone).
QMap<QString, QString> parseIniText(QTextStream& stream);
// "\n[group]\n" and one "key=value\n" line per entry in key order.
QString writeIniGroup(const QString& group, const QMap<QString, QString>& entries);
// Percent-encoding of the UTF-8 bytes; letters, digits, "-._~" and, unless
// escapeSlash, "/" stay.
QString escapeIniKey(const QString& text, bool escapeSlash);
QString unescapeIniKey(const QString& text);
