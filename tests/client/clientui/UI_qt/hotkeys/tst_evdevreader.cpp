// Joystick and game pad frames through the evdev reader, fed from a pipe,
// and the device registry: "usb.ids" names, device paths and identifiers.

#include <QtTest>

#include "evdevpipe.h"
#include "input/evdevbuttonreader.h"
#include "input/inputdevicemanager.h"

#include <QTemporaryDir>

namespace {

using Changes = QList<QPair<int, bool>>;

// The codes are in ascending order, so the position in this list plus one is the button number:
// BTN_SOUTH is 1, BTN_WEST is 4, BTN_START is 8.
QList<std::uint16_t> padCodes() {
    return {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START};
}

// Collects the changes in the order the reader reports them. The pipe's read end does not block,
// so draining an empty pipe returns an empty list instead of hanging.
Changes drain(EvdevButtonReader& reader, EvdevButtonReader::Result* result = nullptr) {
    Changes out;
    const auto r = reader.readAvailable([&out](int button, bool pressed) { out.append({button, pressed}); });
    if (result) *result = r;
    return out;
}

}  // namespace

// The reader cases each feed a pipe of their own. The registry cases that use the
// InputDeviceManager singleton destroy it before and after, so names and devices do not carry over
// from one case to the next.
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
    void vendorNames();
    void pathParsing_data();
    void pathParsing();
    void deviceUid_data();
    void deviceUid();
};

void EvdevReaderTest::numbering() {
    EvdevPipe pipe;
    // Unsorted codes: numbers follow the ascending codes.
    EvdevButtonReader reader(pipe.takeReader(), InputDeviceInfo(), {BTN_START, BTN_SOUTH, BTN_EAST, BTN_SOUTH},
                             "Gamepad");
    // BTN_SOUTH is given twice but counts once, which leaves BTN_SOUTH as 1, BTN_EAST as 2 and
    // BTN_START as 3.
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
    // Both frames are waiting when the reader runs, yet they are compared one after the other, so
    // the short press of button 1 is not lost.
    QCOMPARE(drain(reader), Changes({{1, true}, {1, false}, {4, true}}));
    // The arrays count from zero: buttons[3] is button 4, now down, and previousButtons[0] is
    // button 1 as it stood before the last frame, still pressed.
    QCOMPARE(reader.device().buttons[3], std::uint8_t(1));
    QCOMPARE(reader.device().previousButtons[0], std::uint8_t(1));
}

void EvdevReaderTest::frameEndsAtReport() {
    EvdevPipe pipe;
    EvdevButtonReader reader(pipe.takeReader(), InputDeviceInfo(), padCodes(), "Gamepad");
    pipe.record(EV_KEY, BTN_NORTH, 1);
    // The key record has been read but is held back; the reader must keep it across calls until
    // the report arrives.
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
    // The SYN_REPORT that ends this frame also ends the ignored stretch. The press in it must not
    // be stored silently, or the same press in the next frame would no longer count as a change.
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
    // These start right after BTN_TRIGGER_HAPPY40 (0x2e7), so no code repeats: 32 + 16 + 40 + 41 =
    // 129, one above the limit.
    for (unsigned short c = 0x2e8; c < 0x2e8 + 41; ++c) codes.append(c);                    // 41 more
    QCOMPARE(codes.size(), 129);
    EvdevPipe pipe;
    EvdevButtonReader reader(pipe.takeReader(), InputDeviceInfo(), codes, "Joystick");
    QCOMPARE(reader.buttonCount(), 128);
    // The ranges were appended out of order; sorting brings them into the reader's numbering.
    // Index 127 is then button 128, the last one kept, and index 128 would be button 129, whose
    // press goes unreported.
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
    // This closes the pipe's write end, so the next read meets end of file, which the reader
    // reports as Gone. With the writer still open, running out of records was Ok.
    pipe.closeWriter();
    drain(reader, &result);
    QCOMPARE(result, EvdevButtonReader::Result::Gone);
}

void EvdevReaderTest::devicePathForm() {
    const QString path = EvdevButtonReader::devicePath(0x045e, 0x028e, "usb-0000:00:14.0-2/input0");
    // Both ids appear as four upper-case hex digits, 0x045e as VID_045E. The eight digits after
    // "8&" depend on the location text, so the pattern leaves them open.
    QVERIFY2(QRegularExpression(R"(^\\\\\?\\HID#VID_045E&PID_028E#8&[0-9A-F]{8}&0&0000#\{EVDEV\}$)")
                 .match(path)
                 .hasMatch(),
             qPrintable(path));
    // Stable for one location, different for another.
    QCOMPARE(EvdevButtonReader::devicePath(0x045e, 0x028e, "usb-0000:00:14.0-2/input0"), path);
    QVERIFY(EvdevButtonReader::devicePath(0x045e, 0x028e, "usb-0000:00:14.0-3/input0") != path);
}

void EvdevReaderTest::vendorNames() {
    QTemporaryDir dir;
    QFile f(dir.filePath("usb.ids"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The lines probe the parser's edges. A product line may have extra blanks before its number,
    // while a vendor line with a tab after the number is not taken. A line with a bad vendor
    // number sets the current vendor to 0, so the product below it lands there. The blank line
    // after the vendors ends the list, and 1234 is never read.
    f.write("# comment\n"
            "\n"
            "045e  Microsoft Corp.\n"
            "\t028e  Xbox360 Controller\n"
            "\t\t00  an interface line\n"
            "\t 0291 Spaced \xc3\x9cmlaut Pad\n"
            "\tzzzz  not a number\n"
            "zzzz  no vendor number\n"
            "\t0001  belongs to vendor 0\n"
            "046d\tLogitech with a tab\n"
            "054c  Sony Corp.\n"
            "\n"
            "1234  after the end\n");
    f.close();
    // A failed check returns early and skips the destroy at the end, so this one also clears what
    // an earlier case left behind.
    InputDeviceManager::destroy();
    InputDeviceManager* m = InputDeviceManager::instance();
    m->loadVendorNames(f.fileName());
    QCOMPARE(m->vendorName(0x045e), QString("Microsoft Corp."));
    QCOMPARE(m->productName(0x045e, 0x028e), QString("Xbox360 Controller"));
    QCOMPARE(m->productName(0x045e, 0x0291), QString("Spaced \u00dcmlaut Pad"));
    // Neither the interface line "00" nor the "zzzz" line may end up as product 0 of this vendor.
    QCOMPARE(m->productName(0x045e, 0x0000), QString());
    QCOMPARE(m->productName(0x0000, 0x0001), QString("belongs to vendor 0"));
    QCOMPARE(m->vendorName(0x046d), QString());
    QCOMPARE(m->vendorName(0x054c), QString("Sony Corp."));
    QCOMPARE(m->vendorName(0x1234), QString());

    const QString known = EvdevButtonReader::devicePath(0x045e, 0x028e, "a");
    const InputDeviceInfo k = m->getDeviceInfo(known, "Evdev Name");
    QCOMPARE(k.vendorName, QString("Microsoft Corp."));
    QCOMPARE(k.productName, QString("Xbox360 Controller"));
    QVERIFY(k.nameKnown);
    // Product 0x0999 is not in the table, so the name passed in is used. That still counts as a
    // known name and does not set unnamedDeviceSeen.
    const InputDeviceInfo byName = m->getDeviceInfo(EvdevButtonReader::devicePath(0x045e, 0x0999, "a"), "Evdev Name");
    QCOMPARE(byName.productName, QString("Evdev Name"));
    QVERIFY(byName.nameKnown);
    QVERIFY(!m->unnamedDeviceSeen());
    // With no table entry and no name passed in, the fixed fallback texts are used and the device
    // is remembered as unnamed.
    const InputDeviceInfo none = m->getDeviceInfo(EvdevButtonReader::devicePath(0x0bad, 0x0001, "a"));
    QCOMPARE(none.vendorName, QString("unknown Vendor"));
    QCOMPARE(none.productName, QString("HID Device"));
    QVERIFY(!none.nameKnown);
    QVERIFY(m->unnamedDeviceSeen());
    QCOMPARE(m->devices().size(), 3);
    // A path that is not in the HID form gives an empty record and is not registered, so the count
    // stays at three.
    QVERIFY(m->getDeviceInfo("/dev/input/event3").devicePath.isEmpty());
    QCOMPARE(m->devices().size(), 3);
    InputDeviceManager::destroy();
}

void EvdevReaderTest::pathParsing_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("collection");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<bool>("xinput");
    QTest::newRow("evdev form") << "\\\\?\\HID#VID_045E&PID_028E#8&1A2B3C4D&0&0000#{EVDEV}" << 0x045e << 0x028e << 0
                                << "1A2B3C4D" << false;
    // "COL02" gives collection 2; the rows without a COL part expect 0. The instance is the eight
    // digits after the first "&" of the third part.
    QTest::newRow("collection") << "\\\\?\\HID#VID_046D&PID_C218&COL02#7&2A1B3C4D&0&0001#{X}" << 0x046d << 0xc218
                                << 2 << "2A1B3C4D" << false;
    // The "IG_" part is what marks this path as an XInput device; the ids match those of the evdev
    // row, which is not one.
    QTest::newRow("xinput") << "\\\\?\\HID#VID_045E&PID_028E&IG_00#3&11223344&0&0000#{X}" << 0x045e << 0x028e << 0
                            << "11223344" << true;
}

void EvdevReaderTest::pathParsing() {
    QFETCH(QString, path);
    QFETCH(int, vendor);
    QFETCH(int, product);
    QFETCH(int, collection);
    QFETCH(QString, instance);
    QFETCH(bool, xinput);
    InputDeviceManager::destroy();
    const InputDeviceInfo d = InputDeviceManager::instance()->getDeviceInfo(path);
    QCOMPARE(int(d.vendorId), vendor);
    QCOMPARE(int(d.productId), product);
    // The vendor fills the upper 16 bits: 0x045e and 0x028e make 0x045e028e.
    QCOMPARE(d.vendorProduct, std::uint32_t(vendor) << 16 | std::uint32_t(product));
    QCOMPARE(int(d.collection), collection);
    QCOMPARE(d.instanceText, instance);
    QCOMPARE(d.isXInput, xinput);
    QCOMPARE(d.devicePath, path);
    InputDeviceManager::destroy();
}

// The part before the first hash is dropped, and so is the last part when there are three hashes,
// which keeps the ids and the instance of a device path. A hash at the very start does not count
// as a separator, so that path comes back whole.
void EvdevReaderTest::deviceUid_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uid");
    QTest::newRow("two hashes") << "A#B#C#D" << "B#C";
    QTest::newRow("one hash") << "A#B" << "B";
    QTest::newRow("none") << "ABC" << "ABC";
    QTest::newRow("leading hash") << "#A#B" << "#A#B";
}

void EvdevReaderTest::deviceUid() {
    QFETCH(QString, path);
    QFETCH(QString, uid);
    QCOMPARE(InputDeviceManager::deviceUidFromPath(path), uid);
}

// No case here needs widgets, so the tests run without a display.
QTEST_GUILESS_MAIN(EvdevReaderTest)
#include "tst_evdevreader.moc"
