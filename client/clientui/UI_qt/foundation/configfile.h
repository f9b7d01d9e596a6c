#pragma once
// The two INI files of releases before the settings database: the old
// settings file and the old contact list. They are still opened only so the
// settings conversion can carry over and clean up what is left in them.

#include <QObject>
#include <QString>

#include "foundation/singleton.h"

class QSettings;

class ConfigFile : public QObject, public Singleton<ConfigFile> {
    Q_OBJECT

public:
    // The old settings file, created on first use; null once the object was
    // destroyed at quit, so shutdown code cannot bring the file back.
    static QSettings* settings();
    static QString fileName();

    // Tests: destroy the object if any and allow a new one.
    static void resetForTesting();

signals:
    void configUpdated();

private:
    friend class Singleton<ConfigFile>;
    ConfigFile();
    ~ConfigFile() override;

    QSettings* m_settings = nullptr;
};

class ContactsConfigFile : public QObject, public Singleton<ContactsConfigFile> {
    Q_OBJECT

public:
    static QSettings* settings();
    static QString fileName();
    // Whether the old contact list exists; does not create the object.
    static bool exists();

    static void resetForTesting();

private:
    friend class Singleton<ContactsConfigFile>;
    ContactsConfigFile();
    ~ContactsConfigFile() override;

    QSettings* m_settings = nullptr;
};
