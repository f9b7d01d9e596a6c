/*
 * Backs the view's log lines, setting lookups and text cutting. Each log level goes through one
 * write() into the client library's log, and the typed setting readers go through value(), so a
 * missing database is handled in one place for all reads.
 */
#include "serverviewsupport.h"

#include <vmxclient/vmxclient.h>

#include "foundation/settings/settingsdatabase.h"

namespace svlog {
namespace {
void write(uint64 h, const QString& text, unsigned int level)
{
    // The UTF-8 bytes are a temporary that lives until this call returns; the pointer must not be
    // kept longer.
    vmxclient_logMessage(text.toUtf8().constData(), level, "ClientUI", h);
}
}  // namespace
void info(uint64 h, const QString& text) { write(h, text, LogLevel_INFO); }
void warning(uint64 h, const QString& text) { write(h, text, LogLevel_WARNING); }
void error(uint64 h, const QString& text) { write(h, text, LogLevel_ERROR); }
void critical(uint64 h, const QString& text) { write(h, text, LogLevel_CRITICAL); }
}  // namespace svlog

namespace svsettings {
QVariant value(const QString& table, const QString& key, const QVariant& defaultValue)
{
    SettingsDatabase* db = SettingsDatabase::instance();
    return db != nullptr ? db->getValue(table, key, defaultValue) : defaultValue;
}
bool boolValue(const QString& table, const QString& key, bool defaultValue)
{
    return value(table, key, defaultValue).toBool();
}
QString stringValue(const QString& table, const QString& key, const QString& defaultValue)
{
    return value(table, key, defaultValue).toString();
}
void setValue(const QString& table, const QString& key, const QVariant& value)
{
    if (SettingsDatabase* db = SettingsDatabase::instance()) db->setValue(table, key, value);
}
}  // namespace svsettings

QString cutAtCharacterBoundary(const QString& text, int maxLength)
{
    if (text.size() <= maxLength) return text;
    int cut = maxLength;
    // For "ab" plus one emoji (4 units) and maxLength 3, unit 2 is the high half and unit 3 the
    // low, so cut drops to 2 and "ab" remains. text.at(cut) is in range because the text is longer
    // than maxLength here.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) --cut;
    return text.left(cut);
}
