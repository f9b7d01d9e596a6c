// Joystick and game pad frames through the evdev reader, fed from a pipe.

#include <QtTest>

#include "evdevpipe.h"
#include "input/evdevbuttonreader.h"

namespace {

using Changes = QList<QPair<int, bool>>;

QList<std::uint16_t> padCodes() {
    return {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START};
}

Changes drain(EvdevButtonReader& reader, EvdevButtonReader::Result* result = nullptr) {
    Changes out;
    const auto r = reader.readAvailable([&out](int button, bool pressed) { out.append({button, pressed}); });
    if (result) *result = r;
    return out;
}

}  // namespace

class EvdevReaderTest : public QObject {
    Q_OBJECT

private slots:
    void numbering();
    void everyChangedButtonOfAFrame();
    void frameEndsAtReport();
    void droppedRecords();
    void atMost128Buttons();
    void vanishedWriter();
    void devicePathForm();
};

void EvdevReaderTest::numbering() {
    EvdevPipe pipe;
    // Unsorted codes: numbers follow the ascending codes.
    EvdevButtonReader reader(pipe.takeReader(), InputDeviceInfo(), {BTN_START, BTN_SOUTH, BTN_EAST, BTN_SOUTH},
                             "Gamepad");
    QCOMPARE(reader.buttonCount(), 3);
    pipe.frame({{BTN_START, 1}});
    QCOMPARE(drain(reader), Changes({{3, true}}));
    pipe.frame({{BTN_SOUTH, 1}, {BTN_TRIGGER_HAPPY1, 1}});  // a code the node does not offer
    QCOMPARE(drain(reader), Changes({{1, true}}));
    // Autorepeat records change nothing.
    pipe.frame({{BTN_SOUTH, 2}});
    QCOMPARE(drain(reader), Changes());
}

void EvdevReaderTest::everyChangedButtonOfAFrame() {
    EvdevPipe pipe;
    EvdevButtonReader reader(pipe.takeReader(), InputDeviceInfo(), padCodes(), "Gamepad");
    pipe.frame({{BTN_EAST, 1}, {BTN_TL, 1}});
    QCOMPARE(drain(reader), Changes({{2, true}, {5, true}}));
    // Both released in one frame: both releases are seen, so neither
    // stays held.
    pipe.frame({{BTN_EAST, 0}, {BTN_TL, 0}});
    QCOMPARE(drain(reader), Changes({{2, false}, {5, false}}));
    // A press and a release in one frame.
    pipe.frame({{BTN_SOUTH, 1}});
    pipe.frame({{BTN_SOUTH, 0}, {BTN_WEST, 1}});
    QCOMPARE(drain(reader), Changes({{1, true}, {1, false}, {4, true}}));
    QCOMPARE(reader.device().buttons[3], std::uint8_t(1));
    QCOMPARE(reader.device().previousButtons[0], std::uint8_t(1));
}

void EvdevReaderTest::frameEndsAtReport() {
    EvdevPipe pipe;
    EvdevButtonReader reader(pipe.takeReader(), InputDeviceInfo(), padCodes(), "Gamepad");
    pipe.record(EV_KEY, BTN_NORTH, 1);
    QCOMPARE(drain(reader), Changes());
    pipe.record(EV_SYN, SYN_REPORT, 0);
    QCOMPARE(drain(reader), Changes({{3, true}}));
    // Down and up within one frame is no change.
    pipe.frame({{BTN_EAST, 1}, {BTN_EAST, 0}});
    QCOMPARE(drain(reader), Changes());
}

void EvdevReaderTest::droppedRecords() {
    EvdevPipe pipe;
    EvdevButtonReader reader(pipe.takeReader(), InputDeviceInfo(), padCodes(), "Gamepad");
    // After a drop the rest of the frame is ignored (a pipe has no state
    // to read back, so nothing changes).
    pipe.record(EV_SYN, SYN_DROPPED, 0);
    pipe.frame({{BTN_EAST, 1}});
    QCOMPARE(drain(reader), Changes());
    pipe.frame({{BTN_EAST, 1}});
    QCOMPARE(drain(reader), Changes({{2, true}}));
}

void EvdevReaderTest::atMost128Buttons() {
    QList<std::uint16_t> codes;
    for (unsigned short c = BTN_JOYSTICK; c < BTN_DIGI; ++c) codes.append(c);               // 32
    for (unsigned short c = BTN_MISC; c < BTN_MOUSE; ++c) codes.append(c);                  // 16
    for (unsigned short c = BTN_TRIGGER_HAPPY; c <= BTN_TRIGGER_HAPPY40; ++c) codes.append(c);  // 40
    for (unsigned short c = 0x2e8; c < 0x2e8 + 41; ++c) codes.append(c);                    // 41 more
    QCOMPARE(codes.size(), 129);
    EvdevPipe pipe;
    EvdevButtonReader reader(pipe.takeReader(), InputDeviceInfo(), codes, "Joystick");
    QCOMPARE(reader.buttonCount(), 128);
    std::sort(codes.begin(), codes.end());
    pipe.frame({{codes.at(127), 1}, {codes.at(128), 1}});
    QCOMPARE(drain(reader), Changes({{128, true}}));
}

void EvdevReaderTest::vanishedWriter() {
    EvdevPipe pipe;
    EvdevButtonReader reader(pipe.takeReader(), InputDeviceInfo(), padCodes(), "Gamepad");
    pipe.frame({{BTN_SOUTH, 1}});
    EvdevButtonReader::Result result;
    QCOMPARE(drain(reader, &result), Changes({{1, true}}));
    QCOMPARE(result, EvdevButtonReader::Result::Ok);
    pipe.closeWriter();
    drain(reader, &result);
    QCOMPARE(result, EvdevButtonReader::Result::Gone);
}

void EvdevReaderTest::devicePathForm() {
    const QString path = EvdevButtonReader::devicePath(0x045e, 0x028e, "usb-0000:00:14.0-2/input0");
    QVERIFY2(QRegularExpression(R"(^\\\\\?\\HID#VID_045E&PID_028E#8&[0-9A-F]{8}&0&0000#\{EVDEV\}$)")
                 .match(path)
                 .hasMatch(),
             qPrintable(path));
    // Stable for one location, different for another.
    QCOMPARE(EvdevButtonReader::devicePath(0x045e, 0x028e, "usb-0000:00:14.0-2/input0"), path);
    QVERIFY(EvdevButtonReader::devicePath(0x045e, 0x028e, "usb-0000:00:14.0-3/input0") != path);
}

QTEST_GUILESS_MAIN(EvdevReaderTest)
#include "tst_evdevreader.moc"
