#include "foundation/configfile.h"

#include <QFile>
#include <QSettings>

#include "foundation/configlocation.h"

namespace {

bool g_configFileDestroyed = false;
bool g_contactsFileDestroyed = false;

}  // namespace

QString ConfigFile::fileName() { return QStringLiteral("vmxclientui_qt.conf"); }

ConfigFile::ConfigFile()
    : QObject(nullptr),
      m_settings(new QSettings(ConfigLocation::configPath() + fileName(), QSettings::IniFormat)) {}

ConfigFile::~ConfigFile() {
    m_settings->sync();
    delete m_settings;
    m_settings = nullptr;
    g_configFileDestroyed = true;
}

QSettings* ConfigFile::settings() {
    if (g_configFileDestroyed) return nullptr;
    return instance()->m_settings;
}

void ConfigFile::resetForTesting() {
    if (hasInstance()) delete instance();
    g_configFileDestroyed = false;
}

QString ContactsConfigFile::fileName() { return QStringLiteral("contacts.ini"); }

ContactsConfigFile::ContactsConfigFile()
    : QObject(nullptr),
      m_settings(new QSettings(ConfigLocation::configPath() + fileName(), QSettings::IniFormat)) {}

ContactsConfigFile::~ContactsConfigFile() {
    m_settings->sync();
    delete m_settings;
    m_settings = nullptr;
    g_contactsFileDestroyed = true;
}

QSettings* ContactsConfigFile::settings() {
    if (g_contactsFileDestroyed) return nullptr;
    return instance()->m_settings;
}

bool ContactsConfigFile::exists() { return QFile::exists(ConfigLocation::configPath() + fileName()); }

void ContactsConfigFile::resetForTesting() {
    if (hasInstance()) delete instance();
    g_contactsFileDestroyed = false;
}
