// The line-based encodings of structured settings values.
#include <QtTest>

#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"

// Turns fixed texts and tables into settings values and back, and compares the results with
// literals. Qt Test hands each row of a _data slot to the slot of the same name, and the metatype
// declared here lets SettingsHash travel in those rows. Slots named like the function they test
// call it with a leading ::, as the member would otherwise hide it. Readers that return pointers
// have their results copied into values before comparing, and the pointers go back to the matching
// delete function.
Q_DECLARE_METATYPE(SettingsHash)

namespace {

SettingsHash hash(std::initializer_list<std::pair<const char*, const char*>> entries) {
    SettingsHash h;
    for (const auto& [k, v] : entries) h.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return h;
}

// Copies the tables, because comparing the pointers would compare addresses. The list still
// belongs to the caller, and its entries must not be null.
QList<SettingsHash> derefHashes(const QList<SettingsHash*>& list) {
    QList<SettingsHash> out;
    for (const SettingsHash* h : list) out << *h;
    return out;
}

// Maps and hashes are different types, so the entries are moved over one by one. An empty map
// still gives an empty hash, which keeps the number of records comparable.
QList<SettingsHash> mapsAsHashes(const QList<SettingsMap*>& list) {
    QList<SettingsHash> out;
    for (const SettingsMap* m : list) {
        SettingsHash h;
        for (auto it = m->constBegin(); it != m->constEnd(); ++it) h.insert(it.key(), it.value());
        out << h;
    }
    return out;
}

}  // namespace

class TestSettingsEncodings : public QObject {
    Q_OBJECT

private slots:
    void bitArrays() {
        QBitArray bits(4);
        bits.setBit(0);
        bits.setBit(3);
        QCOMPARE(bitArrayToString(bits), QStringLiteral("1001"));
        QCOMPARE(bitArrayToString(QBitArray()), QString());
        // A character that is neither 0 nor 1 still takes a place, as a clear bit.
        const QBitArray read = stringToBitArray(QStringLiteral("1x1"));
        QCOMPARE(read.size(), 3);
        QVERIFY(read.testBit(0));
        QVERIFY(!read.testBit(1));
        QVERIFY(read.testBit(2));
        QCOMPARE(stringToBitArray(QString()).size(), 0);
        // The text is not symmetric, so writer and reader must agree on which end holds bit 0;
        // reversing in one of them alone would give 0010110.
        QCOMPARE(bitArrayToString(stringToBitArray(QStringLiteral("0110100"))), QStringLiteral("0110100"));
    }

    void mapFromSetting_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<SettingsHash>("expected");
        // The blank line is skipped, b keeps everything after its first =, the later a=2 is
        // ignored, and c without = becomes both key and value.
        QTest::newRow("first key wins, = in value, no =")
            << QVariant(QStringLiteral("a=1\nb=x=y\n\na=2\nc"))
            << hash({{"a", "1"}, {"b", "x=y"}, {"c", "c"}});
        QTest::newRow("empty text") << QVariant(QString()) << SettingsHash();
        QTest::newRow("invalid") << QVariant() << SettingsHash();
        QTest::newRow("empty key kept") << QVariant(QStringLiteral("=v\n")) << hash({{"", "v"}});
        QTest::newRow("carriage return stays") << QVariant(QStringLiteral("k=v\r")) << hash({{"k", "v\r"}});
    }

    void mapFromSetting() {
        QFETCH(QVariant, value);
        QFETCH(SettingsHash, expected);
        QCOMPARE(::mapFromSetting(value), expected);
    }

    void mapRoundTrip() {
        const SettingsHash original = hash({{"a", "1"}, {"b", "two words"}, {"c", "x=y"}});
        const QVariant text = stringListFromSetting(original, QLatin1Char('\n'));
        QCOMPARE(text.typeId(), int(QMetaType::QString));
        // The order of the entries is left open: the separators are counted and the text is read
        // back, not compared with a literal.
        QCOMPARE(text.toString().count(QLatin1Char('\n')), 2);  // none after the last
        QCOMPARE(::mapFromSetting(text), original);
        QCOMPARE(stringListFromSetting(SettingsHash(), QLatin1Char('\n')).toString(), QString());
        QCOMPARE(stringListFromSetting(hash({{"k", "v"}}), QLatin1Char(',')).toString(), QStringLiteral("k=v"));
    }

    void hashesFromSetting_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QList<SettingsHash>>("byValue");
        QTest::addColumn<QList<SettingsHash>>("allocated");
        // A key the current table already has opens the next table: a=1 and b=2 fill the first,
        // then a=3 starts the second.
        QTest::newRow("split at repeated key")
            << QVariant(QStringLiteral("a=1\nb=2\na=3"))
            << QList<SettingsHash>{hash({{"a", "1"}, {"b", "2"}}), hash({{"a", "3"}})}
            << QList<SettingsHash>{hash({{"a", "1"}, {"b", "2"}}), hash({{"a", "3"}})};
        // The two readers differ here: a valid but empty text gives one empty table by value, but
        // no allocated one.
        QTest::newRow("empty text") << QVariant(QString()) << QList<SettingsHash>{SettingsHash()}
                                    << QList<SettingsHash>();
        QTest::newRow("invalid") << QVariant() << QList<SettingsHash>() << QList<SettingsHash>();
        // The line adds no entry, yet it counts as content, so both readers return one empty
        // table. mapFromSetting keeps such an entry instead.
        QTest::newRow("empty key line") << QVariant(QStringLiteral("=x")) << QList<SettingsHash>{SettingsHash()}
                                        << QList<SettingsHash>{SettingsHash()};
    }

    void hashesFromSetting() {
        QFETCH(QVariant, value);
        QFETCH(QList<SettingsHash>, byValue);
        QFETCH(QList<SettingsHash>, allocated);
        QCOMPARE(::hashesFromSetting(value), byValue);
        const QList<SettingsHash*> list = hashListFromSetting(value);
        QCOMPARE(derefHashes(list), allocated);
        deleteHashList(list);
    }

    void mapToSetting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<SettingsHash>>("expected");
        QTest::newRow("two records") << QStringLiteral("a=1\nZZZ=---ENDMARKER---\nb=2\nZZZ=---ENDMARKER---")
                                     << QList<SettingsHash>{hash({{"a", "1"}}), hash({{"b", "2"}})};
        // Unlike in hashesFromSetting, a repeated key does not split; the later value replaces the
        // earlier one.
        QTest::newRow("repeated key replaces") << QStringLiteral("a=1\na=2")
                                               << QList<SettingsHash>{hash({{"a", "2"}})};
        // The marker works without a key before it, and the last record needs no marker after it:
        // b=2 is listed at the end of the text.
        QTest::newRow("bare marker ends a record") << QStringLiteral("a=1\n---ENDMARKER---\nb=2")
                                                   << QList<SettingsHash>{hash({{"a", "1"}}), hash({{"b", "2"}})};
        // A marker with nothing collected before it lists no record, so two in a row leave no
        // empty maps.
        QTest::newRow("markers without content") << QStringLiteral("Z=---ENDMARKER---\nZ=---ENDMARKER---\na=1")
                                                 << QList<SettingsHash>{hash({{"a", "1"}})};
        QTest::newRow("empty") << QString() << QList<SettingsHash>();
        // The line with the empty key stores nothing but begins a record, so the marker after it
        // lists an empty map.
        QTest::newRow("empty key line lists a record") << QStringLiteral("=x\nZ=---ENDMARKER---")
                                                       << QList<SettingsHash>{SettingsHash()};
    }

    void mapToSetting() {
        QFETCH(QString, text);
        QFETCH(QList<SettingsHash>, expected);
        const QList<SettingsMap*> list = ::mapToSetting(text);
        QCOMPARE(mapsAsHashes(list), expected);
        deleteMapList(list);
    }

    void readSettingField_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("first =") << "k=v=w" << "k" << "v=w";
        QTest::newRow("empty") << "" << "" << "";
        // The whole line serves as key and value, which tells it from k= with its empty value.
        QTest::newRow("no = (reported, not fatal)") << "abc" << "abc" << "abc";
        QTest::newRow("empty value") << "k=" << "k" << "";
    }

    void readSettingField() {
        QFETCH(QString, line);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const auto field = ::readSettingField(line);
        QCOMPARE(field.first, key);
        QCOMPARE(field.second, value);
    }

    void lineWithoutEqualsIsReportedAsTheHelpersCheck() {
        QStringList lines;
        uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines.append(text); });
        ::readSettingField(QStringLiteral("abc"));
        // The observer holds a reference to the local list, so it is removed before the checks,
        // which leave the function when they fail.
        uilog::setObserverForTesting({});
        QCOMPARE(lines.size(), 1);
        QVERIFY2(uilog::isAssertionLineOf(lines.at(0), QStringLiteral("pos != -1"),
                                          QStringLiteral("client/clientui/UI_qt/tools/settingsdatabasehelper")),
                 qPrintable(lines.at(0)));
    }

    void normalizeSlashPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Parts that are numbers lose their leading zeros. The slash at the end of the input does
        // not add another part, so the result ends in one slash.
        QTest::newRow("leading zeros") << "1/02/003/" << "1/2/3/";
        QTest::newRow("empty parts") << "x//y" << "x/y/";
        QTest::newRow("mixed") << "007//x" << "7/x/";
        // The sign survives: -05 is read as the number -5.
        QTest::newRow("negative") << "-05/a" << "-5/a/";
        QTest::newRow("empty") << "" << "";
    }

    void normalizeSlashPath() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(::normalizeSlashPath(path), expected);
    }
};

QTEST_GUILESS_MAIN(TestSettingsEncodings)
#include "tst_settingsencodings.moc"
