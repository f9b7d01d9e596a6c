// Text to speech on espeak-ng: the placeholders and the volume table, and
// speech synthesized on the engine's thread and played by the real library
// on a file-backend connection (spoken = a non-silent output file), also
// through a say() script of the notifications service with the stored
// spoken names; a second text cuts off the first; markup is read as text;
// no tab means nothing is spoken. The engine's library is opened by the first
// engine; the first text spoken in the process is heard.
#include <QDataStream>
#include <QtTest>

#include <cmath>

#include "audio/notificationids.h"
#include "audio/notifications.h"
#include "audio/texttospeech.h"
#include "audiotestsupport.h"
#include "soundsetup/playbacktestsupport.h"

using namespace audiotest;

// Exercises the speech engine from pure text helpers up to sound that can be measured. The
// table-driven cases call static functions only. The later ones construct a real engine, send it
// text, wait for its spoken signal and mostly judge the output file by its loudness or the signal
// by its text and handle. Qt Test runs the slots in declaration order, and that order matters:
// initTestCase has to start the client library first, and startsAndKeepsItsFolderPrivate has to be
// the first case that constructs an engine. The cases share nothing but the temporary folders and
// the file counter.
class TstTextToSpeech : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void placeholders_data();
    void placeholders();
    void volumes_data();
    void volumes();
    void startsAndKeepsItsFolderPrivate();
    void speaksOnTheConnection();
    void speechFollowsThePackVolume();
    void markupIsText();
    void longTextCut();
    void secondTextCutsFirst();
    void noTabNothingSpoken();
    void outputDeviceByName();
    void sayScriptWithSpokenNames();
    void eachAnnouncementOnItsConnection();

private:
    QTemporaryDir m_config;
    QTemporaryDir m_program;
    QTemporaryDir m_outputs;
    int m_file = 0;
    // The counter is raised before use, so the names run speech1.wav, speech2.wav and so on. No
    // two playbacks write to the same file, even when one case opens several.
    QString nextFile() { return m_outputs.filePath(QStringLiteral("speech%1.wav").arg(++m_file)); }
};

void TstTextToSpeech::initTestCase() { playbacktest::startLibrary(m_config, m_program); }

void TstTextToSpeech::placeholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("joined") << "${clientname} joined ${channelname}" << "Ann" << "Lobby" << "" << "Ann joined Lobby";
    QTest::newRow("capitals stay") << "${CLIENTNAME} joined" << "Ann" << "" << "" << "${CLIENTNAME} joined";
    // The name put in by the client pass is itself a placeholder, and the later channel pass fills
    // it: "${clientname}!" becomes "${channelname}!" and then "Lobby!".
    QTest::newRow("second pass") << "${clientname}!" << "${channelname}" << "Lobby" << "" << "Lobby!";
    // The inserted name contains the very placeholder being replaced. A pass must go on behind the
    // text it inserted; scanning that text again would find a match each time and never end.
    QTest::newRow("no rescan of one pass") << "${clientname}" << "${clientname}x" << "" << "" << "${clientname}x";
    QTest::newRow("server") << "on ${servername}" << "" << "" << "the server" << "on the server";
    QTest::newRow("other word") << "${nickname}" << "Ann" << "" << "" << "${nickname}";
    QTest::newRow("adjacent") << "${clientname}${clientname}" << "A" << "" << "" << "AA";
}

void TstTextToSpeech::placeholders() {
    QFETCH(QString, text);
    QFETCH(QString, client);
    QFETCH(QString, channel);
    QFETCH(QString, server);
    QFETCH(QString, spoken);
    // Each pass works on the result of the one before, in the order client, channel, server. The
    // "second pass" row depends on it: with the channel pass first, its result would still hold
    // "${channelname}".
    QString filled = TextToSpeech::replaceAll(text, QStringLiteral("${clientname}"), client);
    filled = TextToSpeech::replaceAll(filled, QStringLiteral("${channelname}"), channel);
    filled = TextToSpeech::replaceAll(filled, QStringLiteral("${servername}"), server);
    QCOMPARE(filled, spoken);
    // An empty search text matches nothing instead of matching at each position, and a search text
    // longer than the input leaves the input as it is.
    QCOMPARE(TextToSpeech::replaceAll(QStringLiteral("ab"), QString(), QStringLiteral("x")), QStringLiteral("ab"));
    QCOMPARE(TextToSpeech::replaceAll(QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("x")),
             QStringLiteral("ab"));
}

void TstTextToSpeech::volumes_data() {
    QTest::addColumn<float>("db");
    QTest::addColumn<int>("volume");
    QTest::newRow("0") << 0.0f << 100;
    QTest::newRow("-20") << -20.0f << 100;
    QTest::newRow("-23") << -23.0f << 100;
    // The one row between the two flat ends: full volume holds down to -23 dB, and silence is
    // reached by -40 dB.
    QTest::newRow("-30") << -30.0f << 47;
    QTest::newRow("-40") << -40.0f << 0;
    QTest::newRow("-60") << -60.0f << 0;
    QTest::newRow("+6") << 6.0f << 100;
}

void TstTextToSpeech::volumes() {
    QFETCH(float, db);
    QFETCH(int, volume);
    QCOMPARE(TextToSpeech::volumeFor(db), volume);
}

// The first engine of the process (the cases before make none): the
// engine's library is not in memory until it starts.
void TstTextToSpeech::startsAndKeepsItsFolderPrivate() {
    // Holds only while no engine has been made in this process. A new case that constructs one
    // belongs below this one.
    QVERIFY(!libraryLoaded(QStringLiteral("libespeak-ng.so")));
    // Starts as an error code, so that the compare with 0 proves the constructor wrote its result.
    unsigned int error = TextToSpeech::kErrorTts;
    TextToSpeech tts(&error);
    QCOMPARE(error, 0u);
    QVERIFY(libraryLoaded(QStringLiteral("libespeak-ng.so")));
    const QFileInfo folder(tts.folder());
    QVERIFY(folder.isDir());
    // Masks out the group and other bits and expects none of them set. The owner's own permissions
    // are not part of the check.
    QCOMPARE(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                     QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    // The wave mixer applies the pack volume: the engine stays at full.
    tts.setVolume(-30.0f);
    // volumeFor(-30) is 47, so an engine that applied the pack volume itself would not report full
    // volume here.
    QCOMPARE(tts.volume(), TextToSpeech::kFullVolume);
}

void TstTextToSpeech::speaksOnTheConnection() {
    const QString out = nextFile();
    FilePlayback playback(out);
    QVERIFY(playback.open(48000 * 2));
    unsigned int error = TextToSpeech::kErrorTts;
    const uint64 h = playback.handler();
    // The engine learns which connection to speak on through this callable. The handler is
    // captured by value.
    TextToSpeech tts(&error, [h] { return h; });
    QCOMPARE(error, 0u);
    // Connected before the text is handed over, so the signal can't be missed.
    QSignalSpy spoken(&tts, &TextToSpeech::spoken);
    // The arguments are channel, client, server and then the text. The 0 returned means the text
    // was accepted; the speech itself is reported later by the signal.
    QCOMPARE(tts.say(QStringLiteral("Lobby"), QStringLiteral("Ann"), QString(), QStringLiteral("${clientname} joined")),
             0u);
    QVERIFY(spoken.wait(60000));
    QCOMPARE(spoken.at(0).at(0).toString(), QStringLiteral("Ann joined"));
    // The signal's second argument is a handle; a value other than 0 shows that playing was
    // started.
    QVERIFY(spoken.at(0).at(1).toULongLong() != 0);
    // The synthesized file: 22050 Hz mono 16-bit, in the private folder.
    QFile wav(tts.lastFile());
    QVERIFY(wav.open(QIODevice::ReadOnly));
    const QByteArray head = wav.read(44);
    QCOMPARE(head.size(), 44);
    quint32 rate = 0;
    quint16 channels = 0;
    QDataStream fields(head);
    // WAV fields are little-endian while QDataStream reads big-endian by default. Without this
    // line the one channel, bytes 01 00, would read as 256.
    fields.setByteOrder(QDataStream::LittleEndian);
    // In the 44-byte header the channel count sits at byte 22 and the sample rate follows at byte
    // 24, so the two reads need no further skip.
    fields.skipRawData(22);
    fields >> channels >> rate;
    QCOMPARE(rate, 22050u);
    QCOMPARE(channels, quint16(1));
    QVERIFY(tts.lastFile().startsWith(tts.folder()));
    QVERIFY(playback.finish(48000 * 2));
    // Pure silence has an rms of 0; the margin up to 100 keeps faint noise from counting as
    // speech.
    QVERIFY(rms(samplesOf(out)) > 100.0);
}

// The same words at the pack volumes 0 dB and -30 dB, each set on the
// connection's mixer and on the engine as the program sets them: the
// quieter speech is 10^(-30/20) of the louder one, as loud as the pack's
// sounds, not lowered once more by the engine.
void TstTextToSpeech::speechFollowsThePackVolume() {
    const float volumes[2] = {0.0f, -30.0f};
    double levels[2] = {0.0, 0.0};
    // Each round has its own connection, output file and engine, so no volume or sound carries
    // over from the louder round to the quieter one.
    for (int i = 0; i < 2; ++i) {
        const QString out = nextFile();
        FilePlayback playback(out);
        const int frames = 48000 * 6;
        QVERIFY(playback.open(frames));
        const uint64 h = playback.handler();
        QCOMPARE(vmxclient_setPlaybackConfigValue(h, "volume_factor_wave",
                                                  QByteArray::number(volumes[i], 'f', 2).constData()),
                 0u);
        unsigned int error = TextToSpeech::kErrorTts;
        TextToSpeech tts(&error, [h] { return h; });
        QCOMPARE(error, 0u);
        tts.setVolume(volumes[i]);
        QSignalSpy spoken(&tts, &TextToSpeech::spoken);
        tts.speak(QStringLiteral("Ann joined"));
        QVERIFY(spoken.wait(60000));
        QVERIFY(spoken.at(0).at(1).toULongLong() != 0);
        QVERIFY(playback.finish(frames));
        levels[i] = rms(samplesOf(out));
    }
    // Checked before the division: with a silent first round the ratio would mean nothing.
    QVERIFY2(levels[0] > 100.0, qPrintable(QString::number(levels[0])));
    const double ratio = levels[1] / levels[0];
    const double expected = std::pow(10.0, -30.0 / 20.0);
    // The expected ratio is about 0.0316, and the band runs from about 0.0253 to 0.0395. Speech
    // lowered by both the mixer and the engine would fall below it.
    QVERIFY2(ratio > expected * 0.8 && ratio < expected * 1.25,
             qPrintable(QStringLiteral("ratio %1, expected %2").arg(ratio).arg(expected)));
}

void TstTextToSpeech::markupIsText() {
    const QString out = nextFile();
    FilePlayback playback(out);
    QVERIFY(playback.open(48000 * 2));
    unsigned int error = TextToSpeech::kErrorTts;
    const uint64 h = playback.handler();
    TextToSpeech tts(&error, [h] { return h; });
    QSignalSpy spoken(&tts, &TextToSpeech::spoken);
    // Holds both kinds of markup that espeak-ng can interpret: SSML tags and phoneme codes in
    // double square brackets. The signal must still carry the string unchanged.
    const QString text = QStringLiteral("<speak><break time=\"10s\"/></speak> [[h@'loU]]");
    tts.speak(text);
    QVERIFY(spoken.wait(60000));
    QCOMPARE(spoken.at(0).at(0).toString(), text);
    QVERIFY(playback.finish(48000 * 2));
    // Read out as characters: sound, not a ten-second break of silence.
    QVERIFY(rms(samplesOf(out)) > 100.0);
}

void TstTextToSpeech::longTextCut() {
    FilePlayback playback(nextFile());
    // A tenth of a second is enough, since this case looks at the signal and not at the sound.
    QVERIFY(playback.open(4800));
    unsigned int error = TextToSpeech::kErrorTts;
    const uint64 h = playback.handler();
    TextToSpeech tts(&error, [h] { return h; });
    QSignalSpy spoken(&tts, &TextToSpeech::spoken);
    // A 1 MiB name with a right-to-left override.
    QString text = QChar(0x202E) + QString(1 << 20, QLatin1Char('a'));
    // Text over the limit is not refused: the call returns 0 for 1048577 characters, and the
    // signal then carries exactly kMaxTextLength of them.
    QCOMPARE(tts.speak(text), 0u);
    QVERIFY(spoken.wait(120000));
    QCOMPARE(spoken.at(0).at(0).toString().size(), TextToSpeech::kMaxTextLength);
}

void TstTextToSpeech::secondTextCutsFirst() {
    const QString out = nextFile();
    FilePlayback playback(out);
    const int frames = 48000 * 14;
    QVERIFY(playback.open(frames));
    unsigned int error = TextToSpeech::kErrorTts;
    const uint64 h = playback.handler();
    TextToSpeech tts(&error, [h] { return h; });
    QSignalSpy spoken(&tts, &TextToSpeech::spoken);
    tts.speak(QStringLiteral("This first sentence is long enough to be still playing when the second one comes, "
                             "because it goes on and on about nothing in particular for quite a few seconds."));
    QVERIFY(spoken.wait(60000));
    QVERIFY(spoken.at(0).at(1).toULongLong() != 0);
    // Copied now, because lastFile() is about the latest text and the next speak() replaces it.
    const QString firstFile = tts.lastFile();
    // Length from the file size: 22050 samples of 2 bytes are 44100 bytes a second behind a
    // 44-byte header. A file of 220544 bytes gives 220500 * 1000 / 44100 = 5000 ms.
    const qint64 firstMs = (QFileInfo(firstFile).size() - 44) * 1000 / (22050 * 2);
    // The first text has to be long enough to be still playing when the second arrives, or the
    // case would prove nothing.
    QVERIFY(firstMs > 4000);
    tts.speak(QStringLiteral("Second."));
    // The first is closed at once, before the second is even synthesized.
    QCOMPARE(tts.lastHandle(), uint64(0));
    // No event loop has run since the call, so speak() itself must have let go of the handle and
    // removed the file before it returned.
    QVERIFY(!QFile::exists(firstFile));
    QTRY_COMPARE_WITH_TIMEOUT(spoken.size(), 2, 60000);
    QCOMPARE(spoken.at(1).at(0).toString(), QStringLiteral("Second."));
    // A text cut while being synthesized never plays.
    const QString cut(900, QLatin1Char('b'));
    tts.speak(cut);
    // Follows without a return to the event loop, so the text before it is replaced while its
    // synthesis is still outstanding.
    tts.speak(QStringLiteral("Third."));
    QTRY_VERIFY_WITH_TIMEOUT(spoken.last().at(0).toString() == QLatin1String("Third."), 60000);
    // Entries 0 and 1 are the first two sentences and the last one is "Third.", so only entries in
    // between are looked at. With three signals in total there are none and the loop does not run.
    for (int i = 2; i < spoken.size() - 1; ++i) QVERIFY(spoken.at(i).at(0).toString() != cut);
    QVERIFY(playback.finish(frames));
    // Less sound came out than the first text alone holds.
    const QVector<qint16> s = samplesOf(out);
    int loudBlocks = 0;
    // The output is 48 kHz stereo, so 960 samples are 480 frames or 10 ms. Each loud block adds 1,
    // and an incomplete block at the end is left out.
    for (qsizetype at = 0; at + 960 <= s.size(); at += 960) loudBlocks += rms(s.mid(at, 960)) > 100.0;
    QVERIFY2(loudBlocks * 10 < firstMs, qPrintable(QStringLiteral("%1 ms of sound, first text %2 ms")
                                                          .arg(loudBlocks * 10)
                                                          .arg(firstMs)));
}

void TstTextToSpeech::noTabNothingSpoken() {
    unsigned int error = TextToSpeech::kErrorTts;
    // Handler 0 stands for having no connection to speak on.
    TextToSpeech tts(&error, [] { return uint64(0); });
    playbacktest::Log log;
    QSignalSpy spoken(&tts, &TextToSpeech::spoken);
    // Having no tab is not an error for the caller: the call returns 0 and leaves a single log
    // line.
    QCOMPARE(tts.speak(QStringLiteral("Nobody hears this")), 0u);
    QCOMPARE(log.count(QStringLiteral("Text to speech: no server tab to speak on"), 4, QStringLiteral("ClientUI")), 1);
    // Waits the full second when all is well, to catch a signal that would come late from the
    // engine's thread.
    QVERIFY(!spoken.wait(1000));
}

void TstTextToSpeech::outputDeviceByName() {
    // The listed file device ("File playback").
    uint64 listed = 0;
    // A device is found by name through a connection that has it open, so one must exist before
    // the engine is asked.
    QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &listed), 0u);
    QCOMPARE(vmxclient_openPlaybackDevice(listed, "file", playbacktest::kFilePlaybackId), 0u);
    const QString name = Notifications::getCurrentPlaybackDevice(listed);
    QCOMPARE(name, QStringLiteral("File playback"));
    unsigned int error = TextToSpeech::kErrorTts;
    TextToSpeech tts(&error);
    QVERIFY(tts.setOutputDevice(QString()));  // nothing chosen yet: nothing changes
    // An unknown name is refused and leaves the output handler at 0.
    QVERIFY(!tts.setOutputDevice(QStringLiteral("No such device")));
    QCOMPARE(tts.outputHandler(), uint64(0));
    QVERIFY(tts.setOutputDevice(name));
    QCOMPARE(tts.outputHandler(), listed);
    // Choosing the device already in use succeeds as well.
    QVERIFY(tts.setOutputDevice(name));
    vmxclient_closePlaybackDevice(listed);
    vmxclient_destroyServerConnectionHandler(listed);
}

void TstTextToSpeech::sayScriptWithSpokenNames() {
    QTemporaryDir sound;
    // The sound pack is a subfolder of the sound folder, and its name "speech" is what
    // playNotification gets. The key is the notification's name and the value the script to run.
    QVERIFY(writeFile(sound.filePath(QStringLiteral("speech/settings.ini")),
                      "[info]\nname=Speech\n[soundfiles]\n"
                      "CLIENT_SWITCHED_TO_CURRENT_CHANNEL_APPEARS=say(\"${clientname} joined ${channelname} on "
                      "${servername}\")\n"));
    FilePlayback playback(nextFile());
    QVERIFY(playback.open(48000 * 3));
    const uint64 h = playback.handler();
    Notifications::Options o;
    o.soundFolder = sound.path();
    // The service makes its engine through this factory, which ties it to the connection opened
    // above. The inner lambda captures the handler again by value, as it outlives the factory
    // call.
    o.makeSpeech = [h](unsigned int* error) { return new TextToSpeech(error, [h] { return h; }); };
    qint64 now = 100000;
    // The service's clock reads now by reference, so the case moves time forward by adding to it
    // instead of waiting. The variable is declared before the service and therefore outlives it.
    o.clock = [&now] { return QTime::fromMSecsSinceStartOfDay(int(now)); };
    Notifications n(o);
    QVERIFY(n.m_textToSpeech);
    QSignalSpy spoken(n.m_textToSpeech, &TextToSpeech::spoken);
    const NotificationId id = notify::CLIENT_SWITCHED_TO_CURRENT_CHANNEL_APPEARS;
    QVERIFY(n.playNotification(h, QStringLiteral("speech"), id, 0, QStringLiteral("Lobby"), 0, QStringLiteral("Ann")));
    QVERIFY(spoken.wait(60000));
    // No server name was passed or stored, so "${servername}" is spoken as "the server".
    QCOMPARE(spoken.last().at(0).toString(), QStringLiteral("Ann joined Lobby on the server"));
    // Stored spoken names win over the passed ones.
    n.setClientSpeechName(h, 5, QStringLiteral("Anne"));
    // Stored under channel 2, and the client name under 5: the same ids that the next
    // playNotification passes, which is how they are found.
    n.setChannelSpeechName(h, 2, QStringLiteral("Hall"));
    n.setServerSpeechName(h, QStringLiteral("Home"));
    now += 2000;
    QVERIFY(n.playNotification(h, QStringLiteral("speech"), id, 2, QStringLiteral("Lobby"), 5, QStringLiteral("Ann")));
    QTRY_COMPARE_WITH_TIMEOUT(spoken.size(), 2, 60000);
    QCOMPARE(spoken.last().at(0).toString(), QStringLiteral("Anne joined Hall on Home"));
    // Removed again: the passed names.
    n.setClientSpeechName(h, 5, QString());
    // With channel id 0 the call also drops the name stored for channel 2, as the next
    // announcement shows.
    n.removeChannelSpeechName(h, 0);
    n.removeServerSpeechName(h);
    now += 2000;
    QVERIFY(n.playNotification(h, QStringLiteral("speech"), id, 2, QStringLiteral("Lobby"), 5, QStringLiteral("Ann")));
    QTRY_COMPARE_WITH_TIMEOUT(spoken.size(), 3, 60000);
    QCOMPARE(spoken.last().at(0).toString(), QStringLiteral("Ann joined Lobby on the server"));
    QVERIFY(playback.finish(48000 * 3));
    QVERIFY(rms(playback.samples()) > 100.0);
}

// Two connections on devices of the same name (both "File playback", as two
// tabs on "Default" are): each say() script is spoken on the connection that
// made it, with that connection's volume. The engine kept the first
// connection found with the name and spoke every later announcement there.
void TstTextToSpeech::eachAnnouncementOnItsConnection() {
    QTemporaryDir sound;
    QVERIFY(writeFile(sound.filePath(QStringLiteral("speech/settings.ini")),
                      "[info]\nname=Speech\n[soundfiles]\nCLIENT_SWITCHED_TO_CURRENT_CHANNEL_APPEARS=say(\"Hi\")\n"));
    uint64 tabs[2] = {0, 0};
    for (uint64& tab : tabs) {
        QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &tab), 0u);
        QCOMPARE(vmxclient_openPlaybackDevice(tab, "file", playbacktest::kFilePlaybackId), 0u);
        // Both connections report the same device name, so the name can't tell them apart and only
        // the handler can.
        QCOMPARE(Notifications::getCurrentPlaybackDevice(tab), QStringLiteral("File playback"));
    }
    Notifications::Options o;
    o.soundFolder = sound.path();
    // The engine's own source of a connection yields 0, which by itself means nothing is spoken.
    // The connection must therefore come from the notification.
    o.makeSpeech = [](unsigned int* error) { return new TextToSpeech(error, [] { return uint64(0); }); };
    qint64 now = 100000;
    o.clock = [&now] { return QTime::fromMSecsSinceStartOfDay(int(now)); };
    {
        // Lives in an inner block, so the service is gone before the connections it spoke on are
        // closed and destroyed.
        Notifications n(o);
        QVERIFY(n.m_textToSpeech);
        QSignalSpy spoken(n.m_textToSpeech, &TextToSpeech::spoken);
        const NotificationId id = notify::CLIENT_SWITCHED_TO_CURRENT_CHANNEL_APPEARS;
        // Going back to the first connection at the end shows that the choice is made anew for
        // each announcement and does not stick to the first or the latest one.
        for (const uint64 tab : {tabs[0], tabs[1], tabs[0]}) {
            now += 2000;
            // The spy keeps its entries across rounds, so each round waits for one more than it
            // found.
            const qsizetype before = spoken.size();
            QVERIFY(n.playNotification(tab, QStringLiteral("speech"), id, 0, QString(), 0, QString()));
            QTRY_COMPARE_WITH_TIMEOUT(spoken.size(), before + 1, 60000);
            QVERIFY(spoken.last().at(1).toULongLong() != 0);
            QCOMPARE(n.m_textToSpeech->lastConnection(), tab);
        }
    }
    for (const uint64 tab : tabs) {
        vmxclient_closePlaybackDevice(tab);
        vmxclient_destroyServerConnectionHandler(tab);
    }
}

// Generates main() with a Qt application, whose event loop delivers the queued signals. The moc
// include below is needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TstTextToSpeech)
#include "tst_texttospeech.moc"
