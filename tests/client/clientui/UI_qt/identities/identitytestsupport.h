#pragma once
// Shared pieces of the identities tests: a configuration folder of its own
// with the real secrets file and settings database, the real library
// (initialised once), and a prompt double that answers from queues.

#include <QDir>
#include <QFile>
#include <QList>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include "foundation/passwordconfigfile.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"

namespace identitytest {

// Before any settings are opened: the folder and the secrets file in it.
inline void useFreshConfiguration(const QTemporaryDir& dir) {
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(dir.path()));
    PasswordConfigFile::setFilePathForTesting(dir.filePath(QStringLiteral("secrets.conf")));
}

// With `userLog` the library hands every line it logs to it, as it does
// to the client log of the program.
inline bool initLibrary(decltype(EventCallbackTable::onUserLoggingMessageEvent) userLog = nullptr) {
    static EventCallbackTable events{};
    events.onUserLoggingMessageEvent = userLog;
    return vmxclient_initClientLib(&events, nullptr, userLog != nullptr ? LogType_USERLOGGING : LogType_NONE, nullptr,
                                   "./") == 0;
}

inline QString newIdentity() {
    char* made = nullptr;
    if (vmxclient_createIdentity(&made) != 0 || made == nullptr) return {};
    const QString out = QString::fromUtf8(made);
    vmxclient_freeMemory(made);
    return out;
}

inline QString uidOf(const QString& identity) {
    char* uid = nullptr;
    const QByteArray bytes = identity.toUtf8();
    if (vmxclient_identityStringToUniqueIdentifier(bytes.constData(), &uid) != 0 || uid == nullptr) return {};
    const QString out = QString::fromUtf8(uid);
    vmxclient_freeMemory(uid);
    return out;
}

inline int levelOf(const QString& identity) {
    unsigned int level = 0;
    const QByteArray bytes = identity.toUtf8();
    if (vmxclient_getIdentitySecurityLevel(bytes.constData(), &level) != 0) return -1;
    return int(level);
}

// A new identity at exactly level 8 (a new one is at 8 or, by chance,
// above).
inline QString newLevel8Identity() {
    for (int i = 0; i < 200; ++i) {
        const QString identity = newIdentity();
        if (levelOf(identity) == 8) return identity;
    }
    return {};
}

// Empties the identities of the secrets file.
inline void clearIdentities() {
    QSettings* s = PasswordConfigFile::settings();
    s->remove(QStringLiteral("Identities"));
    s->sync();
}

// The bytes of the secrets file's [Identities] section, up to the next
// section.
inline QByteArray identitiesSection() {
    QFile f(PasswordConfigFile::filePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    const qsizetype start = all.indexOf("\n[Identities]\n");
    if (start < 0) return {};
    const qsizetype end = all.indexOf("\n[", start + 1);
    return all.mid(start + 1, end < 0 ? -1 : end - start - 1);
}

class QueuePrompts : public PromptSeam {
public:
    QueuePrompts() { foundationseams::setPrompts(this); }
    ~QueuePrompts() override { foundationseams::setPrompts(nullptr); }

    int showMessage(QWidget*, const Message& message) const override {
        messages.append(message);
        return -1;
    }
    int askButtons(QWidget*, const Message& message, int, int, bool) const override {
        messages.append(message);
        return buttonAnswers.isEmpty() ? int(NoButton) : buttonAnswers.takeFirst();
    }
    QString openFileName(QWidget*, const QString& title, const QString&, const QString&) const override {
        fileTitles.append(title);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    QString saveFileName(QWidget*, const QString& title, const QString&, const QString&) const override {
        fileTitles.append(title);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    void showToolTip(const QPoint& at, const QString& text, QWidget*) const override {
        toolTips.append(text);
        toolTipPlaces.append(at);
    }

    QStringList messageTexts() const {
        QStringList out;
        for (const Message& m : messages) out << m.text;
        return out;
    }

    mutable QList<int> buttonAnswers;
    mutable QStringList fileAnswers;
    mutable QList<Message> messages;
    mutable QStringList fileTitles;
    mutable QStringList toolTips;
    mutable QList<QPoint> toolTipPlaces;
};

}  // namespace identitytest
