/*
 * Keeps one table, created on demand and shared by all callers, that maps each key to its
 * translated text, with every lookup in the catalogue done while the table is built.
 */
#include "permi18n.h"

#include <QCoreApplication>
#include <QStringList>

#include "permissionnametable.h"

PermI18n* PermI18n::s_instance = nullptr;

QStringList PermI18n::keys()
{
    QStringList list;
    // With 245 names this reserves 2 * 245 + 2 = 492 entries.
    list.reserve(2 * permissionnametable::kCount + 2);
    for (const char* name : permissionnametable::kNames) {
        const QString key = QString::fromLatin1(name);
        list << key << key + QStringLiteral("_long");
    }
    // The grant column's own texts, which belong to no permission.
    list << QStringLiteral("grant_desc") << QStringLiteral("grant_desc_long");
    return list;
}

PermI18n::PermI18n()
{
    const QStringList all = keys();
    m_texts.reserve(all.size());
    for (const QString& key : all) {
        const QByteArray source = key.toLatin1();
        m_texts.insert(key, QCoreApplication::translate("PermI18n", source.constData()));
    }
}

QString PermI18n::translate(const QString& key)
{
    if (s_instance == nullptr) s_instance = new PermI18n();
    return s_instance->m_texts.value(key);
}

void PermI18n::release()
{
    delete s_instance;
    // Back to null, so the next translate() builds a new table instead of reading the deleted one.
    s_instance = nullptr;
}
