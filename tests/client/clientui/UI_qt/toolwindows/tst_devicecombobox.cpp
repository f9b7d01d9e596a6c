// The device box drawn offscreen into an image: a missing device's item
// (struck-out font, red) shows its name in red without the strike-out line
// and the tag "(invalid)" in black at the right, a long name is cut before
// the tag, and ordinary items and editable boxes paint as a plain combo box.
// Also the program's tool-window installation giving the Capture and
// Playback pages this box.

#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "program/install.h"
#include "soundsetup/capturesoundsetup.h"
#include "soundsetup/playbacksoundsetup.h"
#include "soundsetup/soundsetupseams.h"
#include "toolwindows/devicecombobox.h"

namespace {

bool isRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; }
bool isDark(QRgb c) { return qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90; }

struct Picture {
    int redPixels = 0;
    int rightmostRed = -1;
    int leftmostDark = -1;   // right half only: where the tag starts
    int longestRedRun = 0;   // the longest horizontal run of red pixels
};

Picture look(QComboBox& box) {
    const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    Picture p;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (isRed(c)) {
                ++p.redPixels;
                p.rightmostRed = std::max(p.rightmostRed, x);
                p.longestRedRun = std::max(p.longestRedRun, ++run);
            } else {
                run = 0;
            }
            if (x > image.width() / 2 && isDark(c) && (p.leftmostDark < 0 || x < p.leftmostDark)) p.leftmostDark = x;
        }
    }
    return p;
}

// An available device and a stored one that is missing, marked as the
// setup pages mark it.
void fill(QComboBox& box, const QString& missingName) {
    box.addItem(QStringLiteral("Default"), QString());
    box.addItem(missingName, QStringLiteral("alsa_input.gone"));
    QFont struck = box.font();
    struck.setStrikeOut(true);
    box.setItemData(1, struck, Qt::FontRole);
    box.setItemData(1, QColor(Qt::red), Qt::ForegroundRole);
}

}  // namespace

class DeviceComboBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void missingDeviceIsRedAndTagged();
    void longNameStopsBeforeTag();
    void plainItemsAndEditableBoxPaintPlain_data();
    void plainItemsAndEditableBoxPaintPlain();
    void setupPagesShowTheBox();

private:
    QTemporaryDir m_config;
};

void DeviceComboBoxTest::initTestCase() {
    QVERIFY(m_config.isValid());
    ConfigLocation::Inputs in;
    const QString path = m_config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    QVERIFY(SettingsDatabase::instance() != nullptr);
}

void DeviceComboBoxTest::cleanupTestCase() {
    soundsetupseams::setDeviceComboBoxFactory({});
    SettingsDatabase::destroy();
    ConfigLocation::resetForTesting();
}

void DeviceComboBoxTest::missingDeviceIsRedAndTagged() {
    DeviceComboBox box;
    box.resize(320, 30);
    fill(box, QStringLiteral("w w w w w w"));
    box.setCurrentIndex(1);
    const Picture p = look(box);
    QVERIFY2(p.redPixels > 20, qPrintable(QString::number(p.redPixels)));
    // Spaced-out letters: a strike-out line would join them into one long
    // run; the glyphs alone stay short.
    QVERIFY2(p.longestRedRun < 20, qPrintable(QString::number(p.longestRedRun)));
    // The name stays left of the black tag, which ends 16 pixels in from the
    // right edge plus the frame.
    QVERIFY(p.leftmostDark > 0);
    QVERIFY2(p.rightmostRed < p.leftmostDark,
             qPrintable(QStringLiteral("%1 %2").arg(p.rightmostRed).arg(p.leftmostDark)));
    QVERIFY(p.leftmostDark < box.width() - 16 - box.fontMetrics().horizontalAdvance(QStringLiteral("(invalid)")) + 4);

    // Choosing an available device paints the plain box: no red.
    box.setCurrentIndex(0);
    QCOMPARE(look(box).redPixels, 0);
}

void DeviceComboBoxTest::longNameStopsBeforeTag() {
    DeviceComboBox box;
    box.resize(260, 30);
    fill(box, QString(200, QLatin1Char('M')));
    box.setCurrentIndex(1);
    const Picture p = look(box);
    const int tagWidth = box.fontMetrics().horizontalAdvance(QStringLiteral("(invalid)"));
    // The name gets the width less the tag and 44 pixels, starting 25 in.
    QVERIFY2(p.rightmostRed <= 25 + (box.width() - 25) - tagWidth - 44 + 2,
             qPrintable(QStringLiteral("%1 %2").arg(p.rightmostRed).arg(tagWidth)));
    QVERIFY(p.leftmostDark > p.rightmostRed);
}

void DeviceComboBoxTest::plainItemsAndEditableBoxPaintPlain_data() {
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("struck");
    // Red alone (no strike-out) is no marking.
    QTest::newRow("red only") << false << false;
    QTest::newRow("editable") << true << true;
}

void DeviceComboBoxTest::plainItemsAndEditableBoxPaintPlain() {
    QFETCH(bool, editable);
    QFETCH(bool, struck);
    DeviceComboBox box;
    box.resize(320, 30);
    fill(box, QStringLiteral("w w w w w w"));
    if (!struck) box.setItemData(1, box.font(), Qt::FontRole);
    box.setEditable(editable);
    box.setCurrentIndex(1);
    const Picture p = look(box);
    // A plain combo box draws its current text in the palette's colour.
    QCOMPARE(p.redPixels, 0);
}

void DeviceComboBoxTest::setupPagesShowTheBox() {
    program::installToolWindows();
    // A stored capture device the library does not list: the page keeps it
    // as a marked item.
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue("Profiles", "Capture/Mine", "Mode=pulse\nDevice=alsa_input.usb\nDeviceDisplayName=USB Mic");
    db->setValue("Profiles", "DefaultCaptureProfile", "Mine");
    {
        CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
        auto* box = qobject_cast<DeviceComboBox*>(page.captureDeviceComboBox());
        QVERIFY(box);
        QCOMPARE(box->objectName(), QString("captureDeviceComboBox"));
        QCOMPARE(page.findChild<QComboBox*>("captureDeviceComboBox"), box);
        QCOMPARE(box->currentText(), QString("USB Mic"));
        box->resize(320, 30);
        QVERIFY(look(*box).redPixels > 20);
    }
    {
        PlaybackSoundSetupDialog page(nullptr, nullptr);
        QVERIFY(qobject_cast<DeviceComboBox*>(page.findChild<QComboBox*>("playbackDeviceComboBox")));
    }
}

QTEST_MAIN(DeviceComboBoxTest)
#include "tst_devicecombobox.moc"
