// The codec table, the presets under the user's codec rights and the codec
// list model.
#include <QAbstractItemModelTester>
#include <QTest>

#include "admin/codecpresets.h"
#include "endingline.h"
#include "foundation/uilog.h"
#include "serverview/serverview.h"
#include "servertabs/infoframe.h"

namespace {

// Five bits for six codecs: codec 3 has none here, and the preset rows below expect it as the
// answer when the mask is 0.
constexpr int kAllCodecs =
    CodecPermOpusMusic | CodecPermOpusVoice | CodecPermSpeex32 | CodecPermSpeex16 | CodecPermSpeex8;

struct LogLine {
    int level;
    QString text;
};

// Records the log lines written while it lives. The observer holds this object's address, so the
// destructor has to unset it, or a later log line would write into a dead object.
class LogCapture {
public:
    LogCapture()
    {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString& channel) {
            // A failed QCOMPARE returns from the lambda, not from the test: the test is marked
            // failed and the line is left out of the list.
            QCOMPARE(channel, QString());
            lines.append({level, text});
        });
    }
    ~LogCapture() { uilog::setObserverForTesting({}); }
    QList<LogLine> lines;
};

}  // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. Codecs and presets appear as plain numbers: presets 1, 2 and 3 are mobile, desktop and
// music, and 0 is custom.
class TestCodecPresets : public QObject {
    Q_OBJECT
private slots:
    void bitrate_data();
    void bitrate();
    void bitrateOutOfRange_data();
    void bitrateOutOfRange();
    void bitrateMatchesInfoFrame();
    void presetSettings_data();
    void presetSettings();
    void customPresetOnlyCaps();
    void invalidPresetEndsTheProgram();
    void findPreset_data();
    void findPreset();
    void comboModelFlags();
};

void TestCodecPresets::bitrate_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<int>("withOverhead");
    // 2150 / 50 = 43 bits a frame, six bytes.
    QTest::newRow("speex narrow q0") << 0 << 0 << 2400 << 20400;
    // 20800 bits a second at 50 frames is 416 bits, or 52 bytes, a frame. The overhead column is
    // 18000 higher in each row, which is 45 more bytes a frame: 45 * 8 * 50.
    QTest::newRow("opus voice q4") << 4 << 4 << 20800 << 38800;
    QTest::newRow("opus music q6") << 5 << 6 << 50400 << 68400;
    QTest::newRow("opus voice q6") << 4 << 6 << 28800 << 46800;
    QTest::newRow("celt q10") << 3 << 10 << 96000 << 114000;
    QTest::newRow("speex ultra q10") << 2 << 10 << 44000 << 62000;
}

void TestCodecPresets::bitrate()
{
    QFETCH(int, codec);
    QFETCH(int, quality);
    QFETCH(int, bitrate);
    QFETCH(int, withOverhead);
    QCOMPARE(getCodecBitrate(codec, quality), bitrate);
    QCOMPARE(getCodecBitrateWithOverhead(codec, quality), withOverhead);
    // A frame is a whole number of bytes, and one byte a frame at 50 frames a second makes 400
    // bits a second. This checks the table rows themselves, not the function.
    QCOMPARE(bitrate % 400, 0);
}

void TestCodecPresets::bitrateOutOfRange_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("answeredCodec");
    QTest::addColumn<int>("answeredQuality");
    QTest::addColumn<QStringList>("logged");
    // A codec outside 0 to 5 is answered as codec 0 with the quality kept.
    QTest::newRow("codec 6") << 6 << 3 << 0 << 3 << QStringList{"Invalid codec: 6"};
    QTest::newRow("codec -1") << -1 << 3 << 0 << 3 << QStringList{"Invalid codec: -1"};
    QTest::newRow("codec 7") << 7 << 5 << 0 << 5 << QStringList{"Invalid codec: 7"};
    // A quality outside 0 to 10 is answered as quality 0 with the codec kept, so 4/11 gives the
    // figure of 4/0.
    QTest::newRow("quality 11") << 4 << 11 << 4 << 0 << QStringList{"Invalid quality: 11"};
    QTest::newRow("quality -1") << 5 << -1 << 5 << 0 << QStringList{"Invalid quality: -1"};
    // Both values are checked, and the codec is reported first; the order matters because the
    // lists are compared as a whole.
    QTest::newRow("both") << 9 << 12 << 0 << 0 << QStringList{"Invalid codec: 9", "Invalid quality: 12"};
    QTest::newRow("int extremes") << INT_MIN << INT_MAX << 0 << 0
                                  << QStringList{QStringLiteral("Invalid codec: %1").arg(INT_MIN),
                                                 QStringLiteral("Invalid quality: %1").arg(INT_MAX)};
}

void TestCodecPresets::bitrateOutOfRange()
{
    QFETCH(int, codec);
    QFETCH(int, quality);
    QFETCH(int, answeredCodec);
    QFETCH(int, answeredQuality);
    QFETCH(QStringList, logged);
    // Worked out before the capture starts, so that the recorded lines come from the out-of-range
    // call alone.
    const int expected = getCodecBitrate(answeredCodec, answeredQuality);
    LogCapture log;
    QCOMPARE(getCodecBitrate(codec, quality), expected);
    QStringList texts;
    for (const LogLine& line : log.lines) {
        QCOMPARE(line.level, 1);  // ERROR, never the process-ending level
        texts << line.text;
    }
    QCOMPARE(texts, logged);
}

// The info frame keeps its own copy of the table; both must give the same
// figure for every pair.
void TestCodecPresets::bitrateMatchesInfoFrame()
{
    // Six codecs by eleven qualities, 66 pairs. The message names the pair, as the loop stops at
    // the first mismatch.
    for (int codec = 0; codec <= 5; ++codec)
        for (int quality = 0; quality <= 10; ++quality)
            QVERIFY2(getCodecBitrateWithOverhead(codec, quality) == InfoFrame::estimatedBitrate(codec, quality),
                     qPrintable(QStringLiteral("codec %1 quality %2").arg(codec).arg(quality)));
}

void TestCodecPresets::presetSettings_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("maxQuality");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("quality");
    QTest::newRow("mobile all") << 1 << kAllCodecs << 10 << 4 << 4;
    // Desktop asks for quality 6 with Opus voice but 7 with the codecs that stand in for it, as
    // the rows with 7 below show.
    QTest::newRow("desktop all") << 2 << kAllCodecs << 10 << 4 << 6;
    QTest::newRow("music all") << 3 << kAllCodecs << 10 << 5 << 6;
    // Without its own codec the music preset goes to codec 3 and keeps quality 6; it does not fall
    // back to Opus voice.
    QTest::newRow("music without opus music") << 3 << (kAllCodecs & ~CodecPermOpusMusic) << 10 << 3 << 6;
    // Only Speex wideband and Opus music.
    const int s16music = CodecPermSpeex16 | CodecPermOpusMusic;
    // The voice presets take Speex wideband before Opus music, although both are allowed. Opus
    // music serves them in the row where it is the sole right.
    QTest::newRow("s16+music mobile") << 1 << s16music << 10 << 1 << 4;
    QTest::newRow("s16+music desktop") << 2 << s16music << 10 << 1 << 7;
    QTest::newRow("s16+music music") << 3 << s16music << 10 << 5 << 6;
    QTest::newRow("none mobile") << 1 << 0 << 10 << 3 << 4;
    QTest::newRow("none desktop") << 2 << 0 << 10 << 3 << 7;
    QTest::newRow("none music") << 3 << 0 << 10 << 3 << 6;
    QTest::newRow("s32 first") << 2 << (CodecPermSpeex32 | CodecPermSpeex16 | CodecPermSpeex8) << 10 << 2 << 7;
    // The cast is needed: a lone enumerator would be streamed as its enum type, and QTest checks
    // each value against the int type of its column. Masks joined with | are int already.
    QTest::newRow("s8 only") << 1 << int(CodecPermSpeex8) << 10 << 0 << 4;
    QTest::newRow("opus music replaces voice") << 2 << int(CodecPermOpusMusic) << 10 << 5 << 7;
    // The cap comes after the preset's choice: desktop wants 6, the limit is 5, so 4/5 comes out.
    // The codec stays the same.
    QTest::newRow("max 5 desktop") << 2 << kAllCodecs << 5 << 4 << 5;
    QTest::newRow("max 5 music") << 3 << kAllCodecs << 5 << 5 << 5;
    QTest::newRow("max 0 mobile") << 1 << kAllCodecs << 0 << 4 << 0;
}

void TestCodecPresets::presetSettings()
{
    QFETCH(int, preset);
    QFETCH(int, mask);
    QFETCH(int, maxQuality);
    // No codec or quality has the value -7, so an output the call left unwritten fails the
    // comparison.
    int codec = -7;
    int quality = -7;
    getCodecPresetSettings(preset, &codec, &quality, mask, maxQuality);
    QTEST(codec, "codec");
    QTEST(quality, "quality");
}

void TestCodecPresets::customPresetOnlyCaps()
{
    int codec = 2;
    int quality = 9;
    // For the custom preset the two pointers are input as well as output: the caller's pair stays,
    // apart from a quality above the limit. With limit 10 the 9 survives, with limit 3 it becomes
    // 3.
    getCodecPresetSettings(CodecPresetCustom, &codec, &quality, kAllCodecs, 10);
    QCOMPARE(codec, 2);
    QCOMPARE(quality, 9);
    getCodecPresetSettings(CodecPresetCustom, &codec, &quality, kAllCodecs, 3);
    QCOMPARE(codec, 2);
    QCOMPARE(quality, 3);
}

void TestCodecPresets::invalidPresetEndsTheProgram()
{
    // The presets are the dialog's own button ids, so another number is a
    // broken program: the CRITICAL line ends it before anything changes.
    const EndingLine ended = runEndingCall([] {
        // These would show a change if the call went on: quality 9 is above the limit of 2.
        int codec = 1;
        int quality = 9;
        getCodecPresetSettings(4, &codec, &quality, kAllCodecs, 2);
    });
    // Level 0, an empty channel, then the text. The out-of-range codecs above log at level 1
    // instead, and their call returns.
    QCOMPARE(ended.lines, QByteArray("0||Invalid codec preset: 4\n"));
    QVERIFY(!ended.returned);
    QVERIFY(ended.exited);
    QVERIFY(ended.exitCode != 0);
}

void TestCodecPresets::findPreset_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("maxQuality");
    QTest::addColumn<int>("preset");
    QTest::newRow("mobile") << 4 << 4 << kAllCodecs << 10 << 1;
    QTest::newRow("desktop") << 4 << 6 << kAllCodecs << 10 << 2;
    QTest::newRow("music") << 5 << 6 << kAllCodecs << 10 << 3;
    QTest::newRow("custom") << 4 << 7 << kAllCodecs << 10 << 0;
    // The presets are compared after capping. With limit 5 desktop stands for 4/5, so 4/6 in the
    // next row matches no preset and gives 0.
    QTest::newRow("max 5: 4/5 desktop") << 4 << 5 << kAllCodecs << 5 << 2;
    QTest::newRow("max 5: 4/6 none") << 4 << 6 << kAllCodecs << 5 << 0;
    // Both voice presets give Speex ultra-wideband at 4: the desktop one wins.
    QTest::newRow("tie speex") << 2 << 4 << (CodecPermSpeex32 | CodecPermSpeex16 | CodecPermSpeex8) << 4 << 2;
    // Codec 2 at 7 is desktop here because Opus voice is not allowed; the search follows the same
    // rights as the presets do.
    QTest::newRow("speex32 desktop q7") << 2 << 7 << int(CodecPermSpeex32) << 10 << 2;
    QTest::newRow("invalid codec") << 7 << 6 << kAllCodecs << 10 << 0;
}

void TestCodecPresets::findPreset()
{
    QFETCH(int, codec);
    QFETCH(int, quality);
    QFETCH(int, mask);
    QFETCH(int, maxQuality);
    QTEST(findCodecPreset(codec, quality, mask, maxQuality), "preset");
}

void TestCodecPresets::comboModelFlags()
{
    CodecComBoxItemModel model;
    // Declared after the model and so destroyed before it. It watches the changes below and
    // reports a broken model signal or index as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int i = 0; i < 6; ++i) model.appendRow(new QStandardItem(QStringLiteral("codec %1").arg(i)));
    model.setData(model.index(0, 0), true, CodecComBoxItemModel::CodecUsableRole);
    model.setData(model.index(1, 0), false, CodecComBoxItemModel::CodecUsableRole);
    // The role's value is read as a bool whatever its type: the text "true" and the number 1 count
    // as usable, the text "false" and a missing value do not.
    model.setData(model.index(2, 0), QStringLiteral("true"), CodecComBoxItemModel::CodecUsableRole);
    model.setData(model.index(3, 0), 1, CodecComBoxItemModel::CodecUsableRole);
    // 4 has no data under the role at all.
    model.setData(model.index(5, 0), QStringLiteral("false"), CodecComBoxItemModel::CodecUsableRole);
    // 33 is Qt::ItemIsSelectable (1) plus Qt::ItemIsEnabled (32). An entry that is not usable has
    // no flags at all, so it can be neither picked nor highlighted.
    QCOMPARE(int(model.flags(model.index(0, 0))), 33);
    QCOMPARE(int(model.flags(model.index(1, 0))), 0);
    QCOMPARE(int(model.flags(model.index(2, 0))), 33);
    QCOMPARE(int(model.flags(model.index(3, 0))), 33);
    QCOMPARE(int(model.flags(model.index(4, 0))), 0);
    QCOMPARE(int(model.flags(model.index(5, 0))), 0);
    QCOMPARE(int(model.flags(QModelIndex())), 0);
    // The old row 2 moves up to row 1, which had flags 0 before. Getting 33 there shows that the
    // flag belongs to the item and not to the row number.
    model.removeRow(1);
    QCOMPARE(int(model.flags(model.index(1, 0))), 33);
}

QTEST_MAIN(TestCodecPresets)
#include "tst_codecpresets.moc"
