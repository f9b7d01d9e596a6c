// The hotkey action record: parameters, copies, the range check of the type
// and the serial that tells a reused address from the old action.

#include "foundation/uilog.h"
#include "shell/action.h"

#include <QTest>

// Qt Test runs each private slot as a test of its own; a slot ending in _data supplies the rows
// for the slot of the same name.
class ActionTest : public QObject {
    Q_OBJECT

private slots:
    void parametersAndReset() {
        Action action(320);
        QCOMPARE(action.getType(), 320);
        QVERIFY(!action.getValue(QStringLiteral("Mode")).isValid());
        action.setValue(QStringLiteral("Mode"), QStringLiteral("Activate"));
        // The second value replaces the first, so three calls leave two parameter names.
        action.setValue(QStringLiteral("Mode"), QStringLiteral("Deactivate"));
        action.setValue(QStringLiteral("Profile"), QStringLiteral("Default"));
        QCOMPARE(action.getValue(QStringLiteral("Mode")).toString(), QStringLiteral("Deactivate"));
        // Names are case-sensitive.
        QVERIFY(!action.getValue(QStringLiteral("mode")).isValid());
        QCOMPARE(action.getParameterNames().size(), 2);
        // clear() drops the parameters and keeps the type; reset() below drops them and takes a
        // new type. A parameter is set again in between, so that reset() has something to drop.
        action.clear();
        QCOMPARE(action.getType(), 320);
        QVERIFY(action.getParameterNames().isEmpty());
        action.setValue(QStringLiteral("Mode"), QStringLiteral("Toggle"));
        action.reset(48);
        QCOMPARE(action.getType(), 48);
        QVERIFY(action.getParameterNames().isEmpty());
    }

    // The serial belongs to the object and not to its contents: a copy gets a new one, and an
    // assignment target keeps the one it had.
    void copiesAreIndependentAndGetOwnSerial() {
        Action original(16);
        original.setValue(QStringLiteral("Uuid"), QStringLiteral("{a}"));
        Action copy(original);
        QCOMPARE(copy.getType(), 16);
        QCOMPARE(copy.getValue(QStringLiteral("Uuid")).toString(), QStringLiteral("{a}"));
        copy.setValue(QStringLiteral("Uuid"), QStringLiteral("{b}"));
        QCOMPARE(original.getValue(QStringLiteral("Uuid")).toString(), QStringLiteral("{a}"));
        QVERIFY(copy.serial() != original.serial());
        Action assigned(0);
        const auto serial = assigned.serial();
        assigned = original;
        QCOMPARE(assigned.serial(), serial);
    }

    void serialNeverReusedAtSameAddress() {
        // Building both actions in one buffer forces the same address, which the heap would not
        // guarantee. Placement new has no matching delete, so the destructors are called by hand.
        alignas(Action) unsigned char storage[sizeof(Action)];
        auto* first = new (storage) Action(320);
        const auto firstSerial = first->serial();
        first->~Action();
        auto* second = new (storage) Action(320);
        QCOMPARE(static_cast<void*>(second), static_cast<void*>(storage));
        QVERIFY(second->serial() != firstSerial);
        second->~Action();
    }

    // The rows sit on both edges of the valid range, 0 to 607.
    void typeOutsideCatalogue_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("valid");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("607") << 607 << true;
        QTest::newRow("608") << 608 << false;
        QTest::newRow("-1") << -1 << false;
    }

    void typeOutsideCatalogue() {
        QFETCH(int, type);
        QFETCH(bool, valid);
        QStringList lines;
        // Text and channel are filled in by one call, so a percent sign in the text is not taken
        // for a placeholder.
        uilog::setObserverForTesting([&lines](int level, const QString& text, const QString& channel) {
            lines << QStringLiteral("%1|%2|%3").arg(level).arg(text, channel);
        });
        Action action(type);
        action.setValue(QStringLiteral("Mode"), QStringLiteral("Mute"));
        QCOMPARE(action.getValue(QStringLiteral("Mode")).isValid(), valid);
        // The observer refers to the local `lines`, so it is removed while that still exists; the
        // lines collected so far stay for the checks below.
        uilog::setObserverForTesting({});
        // Type 608 has to give the single line "1|Invalid type in Action getValue: 608|", with an
        // empty channel at the end. As the whole list is compared, setValue() must not log
        // anything for it.
        if (valid)
            QVERIFY(lines.isEmpty());
        else
            QCOMPARE(lines, QStringList{QStringLiteral("1|Invalid type in Action getValue: %1|").arg(type)});
    }
};

// The class is declared in a .cpp file, so the generated .moc file has to be included after it.
QTEST_MAIN(ActionTest)
#include "tst_action.moc"
