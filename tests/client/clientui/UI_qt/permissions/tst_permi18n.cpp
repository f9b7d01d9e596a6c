// The fixed permission name table and the permission texts built from it:
// the table's shape, the 492 keys, translations by key only, and a rebuilt
// table after release.
#include <QCoreApplication>
#include <QSet>
#include <QTranslator>
#include <QtTest>

#include "permissions/permi18n.h"
#include "permissions/permissionnametable.h"

namespace {

// Answers the permission context only, with a marked text.
class MarkingTranslator : public QTranslator {
public:
    // Qt takes a null result as "no answer" and goes on to the next translator or the source text,
    // so texts of other contexts stay as they were. For the key grant_desc in the permission
    // context the result is "T:grant_desc".
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "PermI18n") != 0) return {};
        return QStringLiteral("T:") + QString::fromLatin1(source);
    }
    // The base class reports empty while no catalogue is loaded. This translator answers from
    // code, so it has to say otherwise itself.
    bool isEmpty() const override { return false; }
};

}  // namespace

// Qt Test runs the private slots in order of declaration. It pairs translate_data() with
// translate() by name, so renaming one means renaming the other.
class TestPermI18n : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row. Texts are fixed when the
    // table is built, so without the release a table built by one test would answer in the next.
    void cleanup() { PermI18n::release(); }
    void nameTable();
    void keys();
    void translate_data();
    void translate();
    void releaseThenTranslate();
    void englishCatalogue();
};

// The set counts distinct names while the two counters count entries. The numbers fit together as
// 174 + 71 = 245; a repeated b_ or i_ name would raise a counter but not the set.
void TestPermI18n::nameTable()
{
    QSet<QString> names;
    int booleans = 0, integers = 0;
    for (const char* n : permissionnametable::kNames) {
        const QString name = QString::fromLatin1(n);
        names.insert(name);
        if (name.startsWith(QStringLiteral("b_"))) ++booleans;
        else if (name.startsWith(QStringLiteral("i_"))) ++integers;
    }
    QCOMPARE(names.size(), 245);
    QCOMPARE(booleans, 174);
    QCOMPARE(integers, 71);
    QCOMPARE(QString::fromLatin1(permissionnametable::kNames[0]), QStringLiteral("b_serverinstance_help_view"));
    QCOMPARE(QString::fromLatin1(permissionnametable::kNames[244]), QStringLiteral("i_ft_quota_mb_upload_per_client"));
    // The constant is an index into the table, so a name inserted before it shifts the entry and
    // the constant has to move along.
    QCOMPARE(QString::fromLatin1(permissionnametable::kNames[permissionnametable::kGroupModifyPower]),
             QStringLiteral("i_group_modify_power"));
}

void TestPermI18n::keys()
{
    const QStringList keys = PermI18n::keys();
    // 245 names and grant_desc make 246 short keys, and each has a _long partner: 2 * 246 = 492.
    QCOMPARE(keys.size(), 492);
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 492);
    QCOMPARE(keys.mid(0, 4), (QStringList{"b_serverinstance_help_view", "b_serverinstance_help_view_long",
                                          "b_serverinstance_version_view", "b_serverinstance_version_view_long"}));
    // Short and long keys alternate, so name n sits at 2n and its long key at 2n + 1. The last
    // name, n = 244, gives 488 and 489, and grant_desc follows at 490 and 491.
    QCOMPARE(keys.mid(486), (QStringList{"i_ft_quota_mb_download_per_client", "i_ft_quota_mb_download_per_client_long", "i_ft_quota_mb_upload_per_client",
                                         "i_ft_quota_mb_upload_per_client_long", "grant_desc", "grant_desc_long"}));
}

void TestPermI18n::translate_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // No translator is installed here, so a known key comes back as its own text. A key outside
    // the table gives an empty string instead, which is how a caller can tell the two apart.
    QTest::newRow("untranslated long") << "b_serverinstance_help_view_long" << "b_serverinstance_help_view_long";
    QTest::newRow("untranslated short") << "i_group_modify_power" << "i_group_modify_power";
    QTest::newRow("grant_desc") << "grant_desc" << "grant_desc";
    QTest::newRow("unknown") << "b_not_a_permission" << "";
    QTest::newRow("other case") << "B_SERVERINSTANCE_HELP_VIEW" << "";
    QTest::newRow("empty") << "" << "";
    // The suffix counts once: grant_desc_long is a key, but a second _long makes it unknown.
    QTest::newRow("long of a long") << "grant_desc_long_long" << "";
}

void TestPermI18n::translate()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(PermI18n::translate(key), text);
}

void TestPermI18n::releaseThenTranslate()
{
    // This first call builds the table before the translator exists, which the next comparison
    // depends on.
    QCOMPARE(PermI18n::translate(QStringLiteral("grant_desc")), QStringLiteral("grant_desc"));
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Fixed while the table lives...
    QCOMPARE(PermI18n::translate(QStringLiteral("grant_desc")), QStringLiteral("grant_desc"));
    // ...and built anew after release.
    PermI18n::release();
    QCOMPARE(PermI18n::translate(QStringLiteral("grant_desc")), QStringLiteral("T:grant_desc"));
    // The translator would mark this text too if it were asked, so the empty result shows that
    // unknown keys are turned away before any translation.
    QCOMPARE(PermI18n::translate(QStringLiteral("b_not_a_permission")), QString());
    QCoreApplication::removeTranslator(&translator);
}

void TestPermI18n::englishCatalogue()
{
    // The catalogue the program folder ships, under its language and as
    // the fallback of every other language.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/translations/");
    for (const QString& file : {QStringLiteral("permissions_en.qm"), QStringLiteral("permissions.qm")}) {
        QTranslator translator;
        QVERIFY2(translator.load(folder + file), qPrintable(folder + file));
        QCoreApplication::installTranslator(&translator);
        // The release must follow the install: a table built earlier would keep its old texts and
        // the catalogue would never be seen.
        PermI18n::release();
        QSet<QString> texts;
        for (const QString& key : PermI18n::keys()) {
            const QString text = PermI18n::translate(key);
            // Every key has a text of its own, none is the key itself.
            QVERIFY2(!text.isEmpty() && text != key, qPrintable(key));
            texts.insert(text);
        }
        QCOMPARE(PermI18n::translate(QStringLiteral("b_serverinstance_help_view")),
                 QStringLiteral("Server instance: view help"));
        QCOMPARE(PermI18n::translate(QStringLiteral("i_client_talk_power")), QStringLiteral("Talk power"));
        QCOMPARE(PermI18n::translate(QStringLiteral("grant_desc")), QStringLiteral("Needed modify power (grant)"));
        // Titles tell the permissions apart.
        QSet<QString> titles;
        for (const char* name : permissionnametable::kNames) titles.insert(PermI18n::translate(QString::fromLatin1(name)));
        // Only the short keys are compared here, so the count is that of the names, without
        // grant_desc or the long texts. Two permissions sharing a title would make the set smaller
        // than the table.
        QCOMPARE(titles.size(), permissionnametable::kCount);
        QCoreApplication::removeTranslator(&translator);
        // Released after the translator is gone, so the second catalogue starts without texts of
        // the first.
        PermI18n::release();
    }
}

// The guiless main still creates a QCoreApplication, which installing translators and finding the
// program folder need.
QTEST_GUILESS_MAIN(TestPermI18n)
#include "tst_permi18n.moc"
