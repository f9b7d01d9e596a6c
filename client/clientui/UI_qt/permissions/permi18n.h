#pragma once
// The translated texts of the server's permissions: a short title under the
// permission's own name and a longer explanation under the name followed by
// "_long". The texts come from the translation catalogue (context
// "PermI18n"); without an entry a key's text is the key itself.

#include <QHash>
#include <QObject>
#include <QString>

class PermI18n : public QObject {
    Q_OBJECT
public:
    // The text of a key; empty for a key that is not one of the table's.
    // Creates the table on the first call; the texts are fixed from then
    // on, so a translator installed later needs release() first.
    static QString translate(const QString& key);
    // Drops the table (the main window does so when it goes).
    static void release();

    // The keys in table order: each permission name, then the name with
    // "_long", for every name of the fixed table; then the pair
    // "grant_desc", "grant_desc_long".
    static QStringList keys();

private:
    PermI18n();
    QHash<QString, QString> m_texts;
    static PermI18n* s_instance;
};
