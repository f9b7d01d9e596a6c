#pragma once
// A settings folder of its own for bookmark tests: a real settings.db and
// secrets file in a temporary folder, rows written straight through the
// sqlite3 C API (as another program or an older release left them), and a
// record of the log lines written.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdlib>

#include "bookmarksrecord.h"
#include "bookmarksstorage.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/uilog.h"
#include "foundation/settings/settingsdatabase.h"

#include <vmxplugin/vmxplugin_definitions.h>

struct LogLine {
    int level;
    QString text;
    QString channel;
};

class BookmarkStoreFolder {
public:
    // Points the configuration at `dir` before anything opens the stores.
    static void install(const QTemporaryDir& dir) {
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(dir.path() + QLatin1Char('/')));
        PasswordConfigFile::setFilePathForTesting(dir.filePath(QStringLiteral("secrets.conf")));
        SettingsDatabase::instance();
    }
    static QString dbFile(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("settings.db")); }

    // Drops the table and the secrets of the bookmarks.
    static void clear() {
        SettingsDatabase::instance()->remove(BookmarksStorage::table(), QString());
        PasswordConfigFile::settings()->remove(BookmarksStorage::table());
    }

    // Runs SQL on a connection of its own; fails the test on an error.
    static bool sql(const QTemporaryDir& dir, const QString& statement, const QStringList& binds = {}) {
        sqlite3* db = nullptr;
        if (sqlite3_open(QFile::encodeName(dbFile(dir)).constData(), &db) != SQLITE_OK) return false;
        sqlite3_stmt* stmt = nullptr;
        const QByteArray text = statement.toUtf8();
        bool ok = sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr) == SQLITE_OK;
        QList<QByteArray> keep;
        for (int i = 0; ok && i < binds.size(); ++i) {
            keep << binds.at(i).toUtf8();
            ok = sqlite3_bind_text(stmt, i + 1, keep.last().constData(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
        }
        if (ok) ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return ok;
    }
    // Creates the table as the store does and inserts rows in the given
    // order (SQLite gives them back in that order).
    static bool writeRows(const QTemporaryDir& dir, const QList<QPair<QString, QString>>& rows) {
        if (!sql(dir, QStringLiteral("CREATE TABLE IF NOT EXISTS Bookmarks (timestamp integer unsigned NOT NULL,"
                                     "key varchar NOT NULL UNIQUE,value varchar)")))
            return false;
        for (const auto& [key, value] : rows)
            if (!sql(dir, QStringLiteral("INSERT INTO Bookmarks (timestamp, key, value) VALUES (1, ?, ?)"),
                     {key, value}))
                return false;
        return true;
    }
    // Every row as (key, value), in the order SQLite stores them.
    static QList<QPair<QString, QString>> readRows(const QTemporaryDir& dir) {
        QList<QPair<QString, QString>> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open(QFile::encodeName(dbFile(dir)).constData(), &db) != SQLITE_OK) return rows;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM Bookmarks ORDER BY rowid", -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows << qMakePair(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                                  QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }
    // The secrets file's bookmark keys with their stored values.
    static QStringList secretKeys() {
        QSettings* s = PasswordConfigFile::settings();
        QStringList keys;
        for (const QString& key : s->allKeys())
            if (key.startsWith(QLatin1String("Bookmarks/"))) keys << key;
        keys.sort();
        return keys;
    }
};

// Collects the log lines while it lives.
class LogRecorder {
public:
    LogRecorder() {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString& channel) {
            lines << LogLine{level, text, channel};
        });
    }
    ~LogRecorder() { uilog::setObserverForTesting({}); }
    QStringList texts(int level) const {
        QStringList out;
        for (const LogLine& l : lines)
            if (l.level == level) out << l.channel + QLatin1Char(':') + l.text;
        return out;
    }
    QList<LogLine> lines;
};

// Every field of a record as text, for whole-record comparisons.
inline QStringList describe(const Bookmark& b) {
    return {b.uuid.toString(), b.name, b.address, QString::number(b.port), b.nick, b.phoneticsNickname, b.identity,
            b.serverPassword, b.defaultChannel, b.defaultChannelPassword, QString::number(b.channelId),
            b.captureProfile, b.playbackProfile, b.hotkeyProfile, BookmarksStorage::flagText(b.autoconnect),
            b.serverUid, b.token, b.serverIconPath, b.soundPack, BookmarksStorage::flagText(b.showServerQueryClients),
            QString::number(b.count), BookmarksStorage::dateTimeText(b.last), QString::number(b.total)};
}

// Frees a plug-in bookmark list the way a plug-in does: every text, every
// sub-list, the list.
inline void freePluginBookmarkList(PluginBookmarkList* list) {
    for (int i = 0; i < list->itemcount; ++i) {
        free(list->items[i].name);
        if (list->items[i].isFolder)
            freePluginBookmarkList(list->items[i].target.folder);
        else
            free(list->items[i].target.uuid);
    }
    free(list);
}
