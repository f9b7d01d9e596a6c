#pragma once
// The one store of the interface's settings: the SQLite file "settings.db"
// in the configuration directory, one table per settings group, read and
// written by (group, key). Running copies of the program share the file and
// tell each other which tables changed through a small shared-memory
// segment that every copy polls once a second.

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QSharedMemory;

class SettingsDatabase : public QObject {
    Q_OBJECT

public:
    using KeyValueList = QList<QPair<QString, QVariant>>;

    static SettingsDatabase* instance();
    static void destroy();

    QSqlDatabase database() const;
    // The open file also takes writes. A file or folder without write
    // permission still opens, read-only, and every write then fails.
    bool isWritable() const { return m_writable; }

    QVariant getValue(const QString& table, const QString& key, const QVariant& defaultValue = QVariant());
    bool setValue(const QString& table, const QString& key, const QVariant& value);
    bool exists(const QString& table, const QString& key);
    bool remove(const QString& table, const QString& key);
    bool renameKey(const QString& table, const QString& oldKey, const QString& newKey);
    QStringList getKeys(const QString& table);
    KeyValueList getAll(const QString& table);
    bool setAll(const QString& table, const QString& key, const QVariant& value);
    bool createTable(const QString& table);
    bool touchTable(const QString& table, quint32 timestamp);
    void publishTimestamps();
    void loadTimestamps();
    void beginTransaction();
    // Whether the open transaction was committed (true without one).
    bool commitTransaction();
    void convertFromVersion(int version);

    // Name of the directory table.
    static QString directoryTable();
    // The shared-memory key of the notifier for a configuration folder: one
    // per user and folder, so copies of other users or on other folders
    // never see (or block) each other.
    static QString notifierKey(const QString& configPath);
    // Seconds since 1970 as the 32-bit number every time stamp is stored as.
    // Tests replace the clock to get exact time stamps.
    static void setClockForTesting(std::function<quint32()> clock);

signals:
    void tableChanged(const QString& table);
    void configUpdated();

public slots:
    void onReadSharedData();

private:
    SettingsDatabase();
    ~SettingsDatabase() override;

    quint32 now() const;
    void commitUnlessInTransaction();
    void storeTimestamp(const QString& table, quint32 timestamp);
    // The bookkeeping after a write of one key: on success the table's time
    // is stored and published; outside a bulk transaction the write is
    // committed either way. Returns `ok`.
    bool finishKeyWrite(const QString& table, quint32 timestamp, bool ok);

    QSqlDatabase m_database;
    QSharedMemory* m_sharedMemory = nullptr;
    QHash<QString, quint32> m_tableTimestamps;
    bool m_transactionOpen = false;

public:
    // The constructor had to create the directory table (new or empty file).
    // Read by the start-up to choose the conversion.
    bool m_newDatabase = false;

private:
    bool m_writable = false;
};
