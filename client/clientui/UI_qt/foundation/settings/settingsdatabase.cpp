#include "foundation/settings/settingsdatabase.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSharedMemory>
#include <QSqlQuery>
#include <QTimer>
#include <QtDebug>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "foundation/configlocation.h"
#include "foundation/settings/settingsconverterhelper.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/settings/settingsplatform.h"

namespace {

const char* const kFileName = "settings.db";
const char* const kDirectoryTable = "VMXTables";
const char* const kNotifierName = "vmxDatabaseNotifier";
const char* const kUserName = "Vocamesh";
// Size of the shared table list; a longer list is cut (and then read as
// empty by the other copies).
const int kSegmentSize = 4096;
// How often a copy looks for other copies' changes.
const int kPollIntervalMs = 1000;
// The byte layout of the shared table list is that of Qt 4.8's data stream.
const QDataStream::Version kStreamVersion = QDataStream::Qt_4_8;

SettingsDatabase* g_instance = nullptr;

std::function<quint32()>& testClock() {
    static std::function<quint32()> c;
    return c;
}

// Table names come from callers (and, during conversion, from old files), so
// they enter the statement text only as quoted identifiers.
QString quoted(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString indexName(const QString& table) { return quoted(QStringLiteral("index_") + table + QStringLiteral("_key")); }

// Prepares `statement`, binds the named values and runs it. The query is
// gone again on return, so a commit that follows finds no statement open.
bool runPrepared(const QSqlDatabase& database, const QString& statement,
                 std::initializer_list<std::pair<QString, QVariant>> values) {
    QSqlQuery q(database);
    if (!q.prepare(statement)) return false;
    for (const auto& [name, value] : values) q.bindValue(name, value);
    return q.exec();
}

QString withoutLineFeeds(QString key) {
    key.remove(QLatin1Char('\n'));
    return key;
}

// Binds as the settings file has always stored values: a bool as the text
// "true" or "false" (the driver would bind it as a number).
QVariant boundValue(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value;
}

QList<QPair<QString, quint32>> readTableList(const QByteArray& bytes) {
    QList<QPair<QString, quint32>> list;
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok) return {};
    for (quint32 i = 0; i < count; ++i) {
        QString table;
        quint32 time = 0;
        in >> table >> time;
        if (in.status() != QDataStream::Ok) return {};
        list.append({table, time});
    }
    return list;
}

QByteArray writeTableList(const QHash<QString, quint32>& tables) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << quint32(tables.size());
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) out << it.key() << it.value();
    return bytes;
}

// The file holds identities' settings and more: the user's alone.
void prepareFile(const QString& path) {
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QFile file(path);
    if (!file.exists()) {
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) file.close();
        return;
    }
    const QFile::Permissions current = file.permissions();
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    if (current & others) file.setPermissions(current & ~others);
}

}  // namespace

SettingsDatabase* SettingsDatabase::instance() {
    if (!g_instance) {
        g_instance = new SettingsDatabase();
        // The change-notice segment is System V shared memory: a process
        // that ends with the store still open leaves it behind, with no one
        // attached, until the machine restarts, and the system makes only a
        // few thousand. The application's end closes the store, whoever
        // forgot to.
        qAddPostRoutine(&SettingsDatabase::destroy);
    }
    return g_instance;
}

void SettingsDatabase::destroy() {
    // Closed before the application's end: the next store opened registers
    // anew (also after a new application object).
    qRemovePostRoutine(&SettingsDatabase::destroy);
    delete g_instance;
    g_instance = nullptr;
}

QString SettingsDatabase::directoryTable() { return QString::fromLatin1(kDirectoryTable); }

QString SettingsDatabase::notifierKey(const QString& configPath) {
    QFileInfo info(configPath);
    QString folder = info.canonicalFilePath();
    if (folder.isEmpty()) folder = info.absoluteFilePath();
    const QByteArray identity = QByteArray::number(settingsCurrentUserId()) + '\n' + folder.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromLatin1(kNotifierName) + QLatin1Char('_') + QString::fromLatin1(hash);
}

void SettingsDatabase::setClockForTesting(std::function<quint32()> c) { testClock() = std::move(c); }

SettingsDatabase::SettingsDatabase() : QObject(nullptr) {
    const QString configPath = ConfigLocation::configPath();

    m_sharedMemory = new QSharedMemory(notifierKey(configPath), this);
    if (!m_sharedMemory->create(kSegmentSize, QSharedMemory::ReadWrite) &&
        m_sharedMemory->error() == QSharedMemory::AlreadyExists)
        m_sharedMemory->attach(QSharedMemory::ReadWrite);

    const QString fileName = configPath + QString::fromLatin1(kFileName);
    prepareFile(fileName);

    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(QSqlDatabase::defaultConnection));
    m_database.setUserName(QString::fromLatin1(kUserName));
    m_database.setDatabaseName(fileName);
    if (!m_database.open()) return;
    // SQLite opens any file lazily; a file that is no database (or is held
    // locked by another program) only fails at the first read. Such a store
    // counts as not opened, so the start-up tells the user.
    {
        QSqlQuery probe(m_database);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            probe.finish();
            m_database.close();
            return;
        }
    }
    // A file damaged inside (a lost sector, a copy broken off) still passes
    // that probe, then reads some of its tables as empty, so the program
    // would go on with those settings silently at their defaults and write
    // into the broken pages. It counts as not opened and is left as it is.
    {
        QSqlQuery check(m_database);
        const bool sound = check.exec(QStringLiteral("PRAGMA quick_check")) && check.next() &&
                           check.value(0).toString() == QLatin1String("ok");
        check.finish();
        if (!sound) {
            m_database.close();
            return;
        }
    }
    // SQLite opens a file it may not write (or one in a folder where it
    // cannot make its journal) read-only without a word; only a write shows
    // it. The probe's table goes again with the rollback.
    {
        QSqlQuery probe(m_database);
        if (probe.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            m_writable = probe.exec(QStringLiteral("CREATE TABLE \"VMXWriteProbe\" (x)"));
            probe.exec(QStringLiteral("ROLLBACK"));
        }
    }

    if (m_database.tables(QSql::Tables).contains(directoryTable())) {
        loadTimestamps();
        return;
    }
    {
        QSqlQuery q(m_database);
        q.exec(QStringLiteral("CREATE TABLE ") + quoted(directoryTable()) +
               QStringLiteral(" (key varchar NOT NULL UNIQUE,timestamp integer unsigned NOT NULL)"));
        q.exec(QStringLiteral("CREATE INDEX ") + indexName(directoryTable()) + QStringLiteral(" ON ") +
               quoted(directoryTable()) + QStringLiteral(" (key)"));
    }
    m_newDatabase = true;
}

SettingsDatabase::~SettingsDatabase() {
    if (m_database.isOpen()) m_database.close();
    if (m_sharedMemory) {
        if (m_sharedMemory->isAttached()) m_sharedMemory->detach();
        delete m_sharedMemory;
        m_sharedMemory = nullptr;
    }
}

QSqlDatabase SettingsDatabase::database() const { return m_database; }

quint32 SettingsDatabase::now() const {
    if (testClock()) return testClock()();
    return static_cast<quint32>(QDateTime::currentDateTime().toSecsSinceEpoch());
}

void SettingsDatabase::commitUnlessInTransaction() {
    // Outside a bulk transaction SQLite has already committed the statement;
    // the request then fails harmlessly, and after a failed bulk commit it
    // completes the pending transaction.
    if (!m_transactionOpen) m_database.commit();
}

void SettingsDatabase::storeTimestamp(const QString& table, quint32 timestamp) { m_tableTimestamps[table] = timestamp; }

bool SettingsDatabase::finishKeyWrite(const QString& table, quint32 timestamp, bool ok) {
    if (ok) {
        storeTimestamp(table, timestamp);
        touchTable(table, timestamp);
    }
    commitUnlessInTransaction();
    return ok;
}

QVariant SettingsDatabase::getValue(const QString& table, const QString& key, const QVariant& defaultValue) {
    if (!m_database.isOpen()) return defaultValue;
    QSqlQuery q(m_database);
    if (!q.prepare(QStringLiteral("SELECT value from ") + quoted(table) + QStringLiteral(" WHERE key = :key")))
        return defaultValue;
    q.bindValue(QStringLiteral(":key"), key);
    if (q.exec() && q.next()) return q.value(0);
    return defaultValue;
}

bool SettingsDatabase::setValue(const QString& table, const QString& key, const QVariant& value) {
    if (!m_database.isOpen()) return false;
    if (!exists(table, QString())) createTable(table);
    const quint32 timestamp = now();
    const bool ok = runPrepared(m_database,
                                QStringLiteral("REPLACE INTO ") + quoted(table) +
                                    QStringLiteral(" (timestamp, key, value) VALUES (:timestamp, :key, :value)"),
                                {{QStringLiteral(":timestamp"), timestamp},
                                 {QStringLiteral(":key"), withoutLineFeeds(key)},
                                 {QStringLiteral(":value"), boundValue(value)}});
    return finishKeyWrite(table, timestamp, ok);
}

bool SettingsDatabase::exists(const QString& table, const QString& key) {
    if (!m_database.isOpen()) return false;
    if (key.isEmpty()) return m_database.tables(QSql::Tables).contains(table, Qt::CaseSensitive);
    QSqlQuery q(m_database);
    if (!q.prepare(QStringLiteral("SELECT value from ") + quoted(table) + QStringLiteral(" WHERE key = :key")))
        return false;
    q.bindValue(QStringLiteral(":key"), key);
    return q.exec() && q.next() && q.value(0).isValid();
}

bool SettingsDatabase::remove(const QString& table, const QString& key) {
    if (!m_database.isOpen()) return false;
    const quint32 timestamp = now();
    if (!key.isEmpty()) {
        const QString statement = QStringLiteral("DELETE from ") + quoted(table) + QStringLiteral(" WHERE key = :key");
        const bool ok = runPrepared(m_database, statement, {{QStringLiteral(":key"), key}});
        return finishKeyWrite(table, timestamp, ok);
    }
    bool ok = false;
    {
        QSqlQuery q(m_database);
        ok = q.exec(QStringLiteral("DROP TABLE ") + quoted(table));
    }
    touchTable(table, timestamp);
    remove(directoryTable(), table);
    return ok;
}

bool SettingsDatabase::renameKey(const QString& table, const QString& oldKey, const QString& newKey) {
    if (!m_database.isOpen()) return false;
    const quint32 timestamp = now();
    const bool ok = runPrepared(m_database,
                                QStringLiteral("UPDATE ") + quoted(table) +
                                    QStringLiteral(" SET timestamp = :timestamp, key = :newkey WHERE key = :oldkey"),
                                {{QStringLiteral(":timestamp"), timestamp},
                                 {QStringLiteral(":newkey"), newKey},
                                 {QStringLiteral(":oldkey"), oldKey}});
    return finishKeyWrite(table, timestamp, ok);
}

QStringList SettingsDatabase::getKeys(const QString& table) {
    QStringList keys;
    if (!m_database.isOpen()) return keys;
    QSqlQuery q(m_database);
    if (!q.exec(QStringLiteral("SELECT key from ") + quoted(table))) return keys;
    while (q.next()) keys.append(q.value(0).toString());
    return keys;
}

SettingsDatabase::KeyValueList SettingsDatabase::getAll(const QString& table) {
    KeyValueList rows;
    if (!m_database.isOpen()) return rows;
    QSqlQuery q(m_database);
    if (!q.exec(QStringLiteral("SELECT * from ") + quoted(table))) return rows;
    while (q.next()) rows.append({q.value(1).toString(), q.value(2)});
    return rows;
}

bool SettingsDatabase::setAll(const QString& table, const QString& key, const QVariant& value) {
    if (!m_database.isOpen()) return false;
    if (!exists(table, QString())) createTable(table);
    const quint32 timestamp = now();

    if (table == directoryTable()) {
        const bool ok = runPrepared(m_database,
                                    QStringLiteral("INSERT INTO ") + quoted(table) +
                                        QStringLiteral(" (key, timestamp) VALUES (:key, :timestamp)"),
                                    {{QStringLiteral(":key"), withoutLineFeeds(key)},
                                     {QStringLiteral(":timestamp"), timestamp}});
        if (ok) storeTimestamp(table, timestamp);
        return ok;
    }

    QString text;
    switch (value.typeId()) {
    case QMetaType::QStringList: {
        QStringList items = value.toStringList();
        for (QString& item : items) item.remove(QLatin1Char('\n'));
        text = items.join(QLatin1Char('\n'));
        break;
    }
    case QMetaType::QByteArray:
        text = QString::fromLatin1(value.toByteArray().toHex());
        break;
    case QMetaType::QBitArray:
        text = bitArrayToString(value.toBitArray());
        break;
    default:
        text = value.toString();
        break;
    }

    const bool ok = runPrepared(m_database,
                                QStringLiteral("INSERT INTO ") + quoted(table) +
                                    QStringLiteral(" (timestamp, key, value) VALUES (:timestamp, :key, :value)"),
                                {{QStringLiteral(":timestamp"), timestamp},
                                 {QStringLiteral(":key"), withoutLineFeeds(key)},
                                 {QStringLiteral(":value"), text}});
    if (ok) storeTimestamp(table, timestamp);
    // Asked for also when the row was refused: after a bulk commit that
    // failed (another copy was reading), this request is what completes the
    // pending transaction; without it those rows wait, unseen by the other
    // copies, for the next write that succeeds, and are lost when the
    // program ends first.
    commitUnlessInTransaction();
    return ok;
}

bool SettingsDatabase::createTable(const QString& table) {
    if (!m_database.isOpen() || exists(table, QString())) return false;
    bool ok = false;
    {
        QSqlQuery q(m_database);
        ok = q.exec(QStringLiteral("CREATE TABLE ") + quoted(table) +
                    QStringLiteral(" (timestamp integer unsigned NOT NULL,key varchar NOT NULL UNIQUE,value varchar)"));
        q.exec(QStringLiteral("CREATE INDEX ") + indexName(table) + QStringLiteral(" ON ") + quoted(table) +
               QStringLiteral(" (key)"));
    }
    if (ok) setAll(directoryTable(), table, QVariant());
    commitUnlessInTransaction();
    return ok;
}

bool SettingsDatabase::touchTable(const QString& table, quint32 timestamp) {
    if (!m_database.isOpen()) return false;
    const bool ok = runPrepared(m_database,
                                QStringLiteral("UPDATE ") + quoted(directoryTable()) +
                                    QStringLiteral(" SET timestamp = :timestamp WHERE key = :table"),
                                {{QStringLiteral(":timestamp"), timestamp}, {QStringLiteral(":table"), table}});
    if (ok) publishTimestamps();
    commitUnlessInTransaction();
    return ok;
}

void SettingsDatabase::publishTimestamps() {
    if (!m_sharedMemory) return;
    const QByteArray bytes = writeTableList(m_tableTimestamps);
    if (!m_sharedMemory->isAttached() || !m_sharedMemory->lock()) return;
    const qsizetype n = qMin<qsizetype>(m_sharedMemory->size(), bytes.size());
    std::memcpy(m_sharedMemory->data(), bytes.constData(), static_cast<size_t>(n));
    m_sharedMemory->unlock();
}

void SettingsDatabase::onReadSharedData() {
    if (!m_sharedMemory) return;
    QByteArray bytes;
    if (m_sharedMemory->isAttached() && m_sharedMemory->lock()) {
        bytes = QByteArray(static_cast<const char*>(m_sharedMemory->constData()), m_sharedMemory->size());
        m_sharedMemory->unlock();
    }
    for (const auto& [table, time] : readTableList(bytes)) {
        quint32& known = m_tableTimestamps[table];
        if (time != known) {
            known = time;
            emit tableChanged(table);
            qDebug() << table << "changed";
        }
    }
    QTimer::singleShot(kPollIntervalMs, this, &SettingsDatabase::onReadSharedData);
}

void SettingsDatabase::loadTimestamps() {
    if (m_database.isOpen()) {
        QSqlQuery q(m_database);
        if (q.exec(QStringLiteral("SELECT * from ") + quoted(directoryTable())))
            while (q.next()) m_tableTimestamps[q.value(0).toString()] = q.value(1).toUInt();
    }
    onReadSharedData();
}

void SettingsDatabase::beginTransaction() {
    if (m_database.isOpen()) m_transactionOpen = m_database.transaction();
}

bool SettingsDatabase::commitTransaction() {
    if (!m_database.isOpen()) return false;
    if (!m_transactionOpen) return true;  // every write committed itself
    m_transactionOpen = false;
    return m_database.commit();
}

void SettingsDatabase::convertFromVersion(int version) {
    convertSettings(version);
    m_newDatabase = false;
}
