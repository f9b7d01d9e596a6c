// The server view's small helpers: texts the server limits are cut to their
// length without splitting a character made of two UTF-16 units.

#include <QTemporaryDir>
#include <QtTest>

#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "foundation/settings/settingsdatabase.h"

// Checks the helpers behind the server view without a connection or a window. The settings folder
// is redirected once at the start; the profile test then writes its own entries and reads them
// back through the sound setup, while the notification and chat tests work on fresh local objects.
// The cutting test is driven by a table, whose rows each give a text, a limit in UTF-16 units and
// the expected result.
class TestServerViewSupport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_dir.path()));
        QVERIFY(SettingsDatabase::instance()->database().isOpen());
    }

    // The stand-ins of later subsystems give the documented answers.
    void notificationsPlayNothingAndPrintToTheServerTab()
    {
        SvNotifications n;
        QVERIFY(!n.playNotification(1, QStringLiteral("default"), NOTIFY_CONNECTION_CONNECTED));
        QCOMPARE(n.getTextLocation(QStringLiteral("default"), NOTIFY_CONNECTION_CONNECTED), 1);
        // The sound pack decides the answer: a named pack gives 1, an empty one gives 0 for the
        // same event.
        QCOMPARE(n.getTextLocation(QString(), NOTIFY_CONNECTION_CONNECTED), 0);
    }
    void chatKeepsLinesBySpecifierAndKind()
    {
        SvChat chat;
        const ChatTabSpecifier server{5, TextMessageTarget_SERVER, 0, {}, {}};
        // The 5 is the connection both tabs belong to, the number removeServerTabs is given at the
        // end.
        const ChatTabSpecifier priv{5, TextMessageTarget_CLIENT, 9, {}, QStringLiteral("uid9")};
        // Lines for a server tab that was never made are dropped.
        chat.printMessage(QStringLiteral("S"), QStringLiteral("lost"), server, 0, {}, {});
        QVERIFY(chat.lines().isEmpty());
        QVERIFY(chat.addNewTab(QStringLiteral("S"), server));
        QVERIFY(!chat.addNewTab(QString(), ChatTabSpecifier{5, TextMessageTarget_CHANNEL, 1, {}, {}}));
        chat.printMessage(QStringLiteral("S"), QStringLiteral("[b]bold[/b]"), server, TextMessageType_Connected, {}, {});
        // Unlike the server tab, this private tab was never added, yet its line is kept.
        chat.printMessage(QStringLiteral("P"), QStringLiteral("hi"), priv, TextMessageType_Normal, {}, {});
        chat.printMessage(QStringLiteral("P"), QString(), priv, TextMessageType_Normal, {}, {});
        // Four lines were printed: the one sent before the server tab existed and the one with
        // empty text are not stored.
        QCOMPARE(chat.lines().size(), 2);
        QCOMPARE(chat.lines().at(0).kind, int(TextMessageType_Connected));
        QVERIFY(chat.lines().at(0).html.contains(QStringLiteral("bold")));
        QVERIFY(!chat.lines().at(0).html.contains(QStringLiteral("[b]")));
        QCOMPARE(chat.unreadCount(priv), 1);
        // A private tab is found again by its partner's identity.
        QVERIFY(chat.hasTab(ChatTabSpecifier{5, TextMessageTarget_CLIENT, 12, {}, QStringLiteral("uid9")}));
        chat.removeServerTabs(5);
        QVERIFY(!chat.hasTab(server));
    }
    void profilesComeFromTheSettings()
    {
        SettingsDatabase* db = SettingsDatabase::instance();
        db->setValue(QStringLiteral("Profiles"), QStringLiteral("DefaultCaptureProfile"), QStringLiteral("Main"));
        db->setValue(QStringLiteral("Profiles"), QStringLiteral("Capture/Main"), QStringLiteral("Mode=\nDevice=\nDeviceDisplayName="));
        db->setValue(QStringLiteral("Profiles"), QStringLiteral("Capture/Main/PreProcessing"),
                     QStringLiteral("vad=false\ncontinous_transmission=true\necho_reduction_db=7"));
        db->setValue(QStringLiteral("Profiles"), QStringLiteral("Capture/alt"), QStringLiteral("Mode="));
        db->setValue(QStringLiteral("Profiles"), QStringLiteral("Playback/Speakers"),
                     QStringLiteral("Mode=pulse\nDevice=dev1\nVolumeModifier=-12.5\nPlayMicClicksOnOwn=true"));
        SvSoundSetup setup;
        // Only two names come back from three Capture entries: Capture/Main/PreProcessing belongs
        // to Main and is no profile itself.
        QCOMPARE(setup.getProfileNames(QStringLiteral("Capture")), (QStringList{"Main", "alt"}));
        // An empty name loads the profile that DefaultCaptureProfile names, here Main.
        const SvCaptureProfile capture = setup.loadCaptureProfile(QString());
        QCOMPARE(capture.name, QStringLiteral("Main"));
        QVERIFY(!capture.vad);
        QVERIFY(capture.continuousTransmission);
        QCOMPARE(capture.echoReductionDb, 7);
        // The alt profile has no PreProcessing entry, so the built-in value 10 applies instead of
        // Main's 7.
        QCOMPARE(setup.loadCaptureProfile(QStringLiteral("alt")).echoReductionDb, 10);
        SvPlaybackProfile playback;
        // The name is the input: it selects Playback/Speakers, and the call fills in the other
        // fields.
        playback.name = QStringLiteral("Speakers");
        QVERIFY(setup.readPlaybackProfile(playback));
        QCOMPARE(playback.mode, QByteArray("pulse"));
        QCOMPARE(playback.volumeModifier, -12.5f);
        QVERIFY(playback.playMicClicksOnOwn);
        // This key is absent from the stored text and reads as false.
        QVERIFY(!playback.playMicClicksOnOthers);
    }

    void cutAtCharacterBoundary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        // One character outside the basic plane, stored as a high and a low surrogate, so it
        // counts as 2 in size().
        const QString face = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("shorter") << "leaving" << 80 << "leaving";
        QTest::newRow("exactly") << QString(80, 'a') << 80 << QString(80, 'a');
        QTest::newRow("plain cut") << QString(81, 'a') << 80 << QString(80, 'a');
        // The pair takes units 79 and 80, counted from 0. A plain cut at 80 would keep its first
        // half, so the result has 79 units.
        QTest::newRow("pair across the cut") << QString(79, 'a') + face + "b" << 80 << QString(79, 'a');
        // Here the pair takes units 78 and 79 and ends exactly at the limit, so it stays whole.
        QTest::newRow("pair before the cut") << QString(78, 'a') + face + "bc" << 80 << QString(78, 'a') + face;
        QTest::newRow("phonetic 30") << QString(29, 'p') + face << 30 << QString(29, 'p');
        // Four units with a limit of 3: the third unit opens the second pair, so only the first
        // pair, 2 units, remains.
        QTest::newRow("only pairs") << face + face << 3 << face;
        QTest::newRow("empty") << QString() << 30 << QString();
    }
    void cutAtCharacterBoundary()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, expected);
        // The leading colons are needed: inside the class the plain name means this test slot,
        // which hides the free function.
        const QString cut = ::cutAtCharacterBoundary(text, length);
        QCOMPARE(cut, expected);
        QVERIFY(cut.size() <= length);
        // A high surrogate at the end would be half a character. The empty check comes first
        // because back() needs at least one unit.
        QVERIFY(cut.isEmpty() || !cut.back().isHighSurrogate());
    }
};

QTEST_MAIN(TestServerViewSupport)
#include "tst_serverview_support.moc"
