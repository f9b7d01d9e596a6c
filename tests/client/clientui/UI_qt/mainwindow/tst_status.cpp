// Own status: the status icon rules, the default recording file, the
// block-whispers toggle and the mute while the workstation is locked.

#include <QDir>
#include <QSet>
#include <QtTest>

#include "shell/selfstatus.h"

// Lets the enum travel through QVariant, which the data table uses for its kind column. It has to
// stand at global scope and ahead of the first use.
Q_DECLARE_METATYPE(SelfStatusIcon::Kind)

class StatusTest : public QObject {
    Q_OBJECT

private slots:
    // Each row feeds its values in the order of the addColumn calls, and iconRules fetches them by
    // column name. A new input therefore needs a column, a value in every row and a QFETCH.
    void iconRules_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("inputMuted");
        QTest::addColumn<int>("outputMuted");
        QTest::addColumn<int>("inputHardware");
        QTest::addColumn<int>("outputHardware");
        QTest::addColumn<int>("away");
        QTest::addColumn<int>("talking");
        QTest::addColumn<bool>("talkPower");
        QTest::addColumn<bool>("whispering");
        QTest::addColumn<bool>("commander");
        QTest::addColumn<SelfStatusIcon::Kind>("kind");
        QTest::addColumn<QString>("name");
        using K = SelfStatusIcon::Kind;
        //                                   st in out ih oh aw tk  power  whisp  cmdr
        QTest::newRow("disconnected") << 0 << 0 << 0 << 1 << 1 << 0 << 1 << true << true << false << K::ServerIcon << "";
        // Away and both mutes are set here, yet the server icon is expected: the connection status
        // is decided before any other input.
        QTest::newRow("connecting") << 1 << 1 << 1 << 0 << 0 << 1 << 0 << true << false << false << K::ServerIcon << "";
        // This row and the next two differ only in talk power and whispering. The whisper icon
        // needs both; if either is missing, the plain talking icon is shown.
        QTest::newRow("whispering") << 4 << 0 << 0 << 1 << 1 << 0 << 1 << true << true << false << K::Named << "player_whisper";
        QTest::newRow("whisper without talk power talks")
            << 4 << 0 << 0 << 1 << 1 << 0 << 1 << false << true << false << K::Named << "player_on";
        QTest::newRow("talking") << 4 << 0 << 0 << 1 << 1 << 0 << 1 << true << false << false << K::Named << "player_on";
        QTest::newRow("talking commander: 16 px lamp")
            << 4 << 0 << 0 << 1 << 1 << 0 << 1 << true << false << true << K::Named16 << "player_commander_on";
        // Compare with the next row: away shows only while nobody talks, but it then wins over
        // both mutes and both missing devices.
        QTest::newRow("talking beats away") << 4 << 0 << 0 << 1 << 1 << 1 << 1 << true << false << false << K::Named << "player_on";
        QTest::newRow("away") << 4 << 1 << 1 << 0 << 0 << 1 << 0 << true << false << false << K::Named << "away";
        // The same inputs as the row above without away. From here the rows clear one cause at a
        // time, which pins the order: output hardware, output mute, input hardware, input mute.
        QTest::newRow("output hardware off") << 4 << 1 << 1 << 0 << 0 << 0 << 0 << true << false << false << K::Named
                                             << "hardware_output_muted";
        QTest::newRow("output muted") << 4 << 1 << 1 << 0 << 1 << 0 << 0 << true << false << false << K::Named << "output_muted";
        QTest::newRow("input hardware off") << 4 << 1 << 0 << 0 << 1 << 0 << 0 << true << false << false << K::Named
                                            << "hardware_input_muted";
        // Talking is 1 in this row and the muted icon still wins, so an input mute outranks the
        // talking lamp although away does not.
        QTest::newRow("input muted") << 4 << 1 << 0 << 1 << 1 << 0 << 1 << true << false << false << K::Named << "input_muted";
        QTest::newRow("idle") << 4 << 0 << 0 << 1 << 1 << 0 << 0 << true << false << false << K::Named << "player_off";
        QTest::newRow("idle commander") << 4 << 0 << 0 << 1 << 1 << 0 << 0 << true << false << true << K::Named16
                                        << "player_commander_off";
        // Status 2 gets the same idle icon as status 4; only 0 and 1 lead to the server icon in
        // this table.
        QTest::newRow("connected, not yet established") << 2 << 0 << 0 << 1 << 1 << 0 << 0 << true << false << false
                                                        << K::Named << "player_off";
    }
    // Runs once per row. The name is compared for the server icon as well, where it has to be
    // empty.
    void iconRules() {
        SelfStatusInputs in;
        QFETCH(int, status);
        in.connectStatus = status;
        QFETCH(int, inputMuted);
        in.inputMuted = inputMuted;
        QFETCH(int, outputMuted);
        in.outputMuted = outputMuted;
        QFETCH(int, inputHardware);
        in.inputHardware = inputHardware;
        QFETCH(int, outputHardware);
        in.outputHardware = outputHardware;
        QFETCH(int, away);
        in.away = away;
        QFETCH(int, talking);
        in.talking = talking;
        QFETCH(bool, talkPower);
        in.talkPowerSufficient = talkPower;
        QFETCH(bool, whispering);
        in.whispering = whispering;
        QFETCH(bool, commander);
        in.commander = commander;
        QFETCH(SelfStatusIcon::Kind, kind);
        QFETCH(QString, name);
        const SelfStatusIcon icon = chooseSelfStatusIcon(in);
        QCOMPARE(icon.kind, kind);
        QCOMPARE(icon.name, name);
    }

    // Two tabs start recording by hotkey within one second: the second gets
    // its own file.
    void recordingNameCollision() {
        // Single-digit values show the format: the date parts are padded to two digits (24_05_01),
        // the time parts are not (9_5_7).
        const QDateTime now(QDate(2024, 5, 1), QTime(9, 5, 7));
        QSet<QString> taken;
        // The set is captured by reference, so each name inserted below changes the answer for the
        // next call. The names handed in are full paths, as the returned ones are.
        const auto isTaken = [&](const QString& name) { return taken.contains(name); };
        const QString first = recordingFileName(QStringLiteral("/rec"), now, isTaken);
        QCOMPARE(first, QStringLiteral("/rec") + QDir::separator() + QStringLiteral("vmx_recording_24_05_01_9_5_7.wav"));
        taken.insert(first);
        // The time is unchanged, so the plain name is taken and the suffix starts at _2, not _1.
        // With both names taken, the next call must go on to _3.
        const QString second = recordingFileName(QStringLiteral("/rec"), now, isTaken);
        QCOMPARE(second, QStringLiteral("/rec/vmx_recording_24_05_01_9_5_7_2.wav"));
        taken.insert(second);
        QCOMPARE(recordingFileName(QStringLiteral("/rec"), now, isTaken),
                 QStringLiteral("/rec/vmx_recording_24_05_01_9_5_7_3.wav"));
    }

    void recordingNameAgainstFilesOnDisk() {
        QTemporaryDir dir;
        const QDateTime now(QDate(2030, 12, 31), QTime(23, 59, 59));
        const auto exists = [](const QString& name) { return QFile::exists(name); };
        const QString first = recordingFileName(dir.path(), now, exists);
        // Only the existence of the file matters to the predicate, so it is created empty and
        // closed at once.
        QFile file(first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(recordingFileName(dir.path(), now, exists), dir.path() + "/vmx_recording_30_12_31_23_59_59_2.wav");
    }

    // Block 1 -> 2 remembers 1; toggling again sets 1 and remembers 2; with
    // 2 remembered nothing changes.
    void blockWhispers() {
        // The arguments are the current mode and the remembered one, with -1 for nothing
        // remembered.
        BlockWhisperStep step = toggleBlockWhisper(1, -1);
        QCOMPARE(step.newMode, std::optional<int>(2));
        QCOMPARE(step.previousMode, 1);
        // The caller has to keep previousMode and pass it back in. Here (2, 1) swaps to new mode 1
        // with 2 remembered.
        step = toggleBlockWhisper(2, step.previousMode);
        QCOMPARE(step.newMode, std::optional<int>(1));
        QCOMPARE(step.previousMode, 2);
        // An empty newMode tells the caller to leave the mode alone, unlike -1 in the last check,
        // which is a value to be set.
        step = toggleBlockWhisper(2, 2);
        QCOMPARE(step.newMode, std::nullopt);
        QCOMPARE(step.previousMode, 2);
        // Nothing remembered: the manager gets -1.
        QCOMPARE(toggleBlockWhisper(2, -1).newMode, std::optional<int>(-1));
    }

    void lockMute_data() {
        QTest::addColumn<bool>("alreadyMuted");
        QTest::addColumn<bool>("mutedAfterUnlock");
        QTest::newRow("unmuted: lock mutes, unlock unmutes") << false << false;
        QTest::newRow("already muted: stays muted") << true << true;
    }
    // Plays the caller's part, since the function only returns a step: apply the mute if asked,
    // store the flag, and pass both to the next call.
    void lockMute() {
        QFETCH(bool, alreadyMuted);
        QFETCH(bool, mutedAfterUnlock);
        bool muted = alreadyMuted;
        bool flag = false;
        LockMuteStep step = workstationLockMute(true, flag, muted);
        // mutedValue counts only when setMuted is true; otherwise the present state is kept.
        if (step.setMuted) muted = step.mutedValue;
        flag = step.lockMuteFlag;
        QVERIFY(muted);
        // After the lock, muted is true in both rows. The flag is thus the only thing that tells a
        // mute made by the lock from one the user had set before.
        step = workstationLockMute(false, flag, muted);
        if (step.setMuted) muted = step.mutedValue;
        flag = step.lockMuteFlag;
        QCOMPARE(muted, mutedAfterUnlock);
        // The flag must be down after the unlock in both rows, or a later unlock could undo a mute
        // that the user has set in the meantime.
        QVERIFY(!flag);
        // A second unlock does nothing.
        QVERIFY(!workstationLockMute(false, flag, muted).setMuted);
    }
};

QTEST_GUILESS_MAIN(StatusTest)
#include "tst_status.moc"
