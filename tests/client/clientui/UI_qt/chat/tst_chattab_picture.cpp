// The chat tab as a person sees it, on a real X server: bold, a colour, a
// link, emoticons and the three line markers, each found in the painted
// pixels. The picture is saved as <build>/screenshots/chat.png.

#include <QDir>
#include <QImage>
#include <QTest>

#include "chattab.h"
#include "chattabfixture.h"

using namespace chattest;

namespace {
using Test = bool (*)(QRgb);
int count(const QImage& image, Test test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 70 && qBlue(p) < 70; }
bool isEmoticonYellow(QRgb p) { return qRed(p) > 230 && qGreen(p) > 180 && qBlue(p) < 110; }
bool isOutgoingGreen(QRgb p) { return qGreen(p) > 130 && qRed(p) < 90 && qBlue(p) < 110; }
bool isIncomingBlue(QRgb p) { return qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) > 90 && qGreen(p) < 160; }
bool isInfoGrey(QRgb p) { return qAbs(qRed(p) - 0x86) < 12 && qAbs(qGreen(p) - 0x8e) < 12 && qAbs(qBlue(p) - 0x96) < 12; }
bool isDark(QRgb p) { return qGray(p) < 110; }
}  // namespace

class TestChatTabPicture : public QObject {
    Q_OBJECT

    Environment env;
    ChatSettings settings;

    QImage paint(ChatTab& tab) {
        tab.resize(520, 260);
        tab.show();
        if (!QTest::qWaitForWindowExposed(&tab)) return {};
        return tab.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The pixels of one line alone, so each check sees only what it asked for.
    QImage line(const QString& message, const QString& sender = {}) {
        ChatTab tab(specifier(TextMessageTarget_CHANNEL, 5), &settings, nullptr);
        tab.setLineMarkersChecked(false);
        tab.appendMessage(message, 17, sender, QStringLiteral("N"));
        return paint(tab);
    }

private slots:
    void initTestCase() {
        env.install();
        settings.m_reloadChannelChats = false;
        settings.m_logChannelChats = false;
    }

    void picture() {
        ChatTab tab(specifier(TextMessageTarget_CHANNEL, 5), &settings, nullptr);
        const QString own = QStringLiteral("<a href=\"client://7/ownUID~Me\">Me</a>");
        const QString other = QStringLiteral("<a href=\"client://9/otherUID~Friend\">Friend</a>");
        tab.appendMessage(QStringLiteral("Welcome to the channel"), TextMessageType_ClientJoined, {}, {});
        tab.appendMessage(QStringLiteral("[b]Bold words[/b] and [color=#e00000]a red colour[/color]"), 17, own, QStringLiteral("Me"));
        tab.appendMessage(QStringLiteral("see [url=http://example.com/]a link[/url] :) ;) :/"), 17, other, QStringLiteral("Friend"));
        const QImage image = paint(tab);
        QVERIFY(!image.isNull());
        const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + QStringLiteral("/chat.png")));

        QVERIFY(count(image, isRed) > 20);
        QVERIFY(count(image, isEmoticonYellow) > 3 * 40);
        QVERIFY(count(image, isOutgoingGreen) > 10);
        QVERIFY(count(image, isIncomingBlue) > 10);
        QVERIFY(count(image, isInfoGrey) > 10);
    }

    void partsAlone() {
        // Bold draws more ink than the same words plain.
        const int bold = count(line(QStringLiteral("[b]Bold words here[/b]")), isDark);
        const int plain = count(line(QStringLiteral("Bold words here")), isDark);
        QVERIFY2(bold > plain, qPrintable(QStringLiteral("%1 vs %2").arg(bold).arg(plain)));
        // A link is drawn in the link colour; the same words plain are not.
        const auto linkBlue = [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 120 && qBlue(p) > qRed(p) + 60; };
        QVERIFY(count(line(QStringLiteral("[url=http://example.com/]a link[/url]")), linkBlue) > 10);
        QCOMPARE(count(line(QStringLiteral("a link")), linkBlue), 0);
        // Emoticons appear only as images.
        QVERIFY(count(line(QStringLiteral(":)")), isEmoticonYellow) > 40);
        QCOMPARE(count(line(QStringLiteral("[noparse]:)[/noparse]")), isEmoticonYellow), 0);
    }
};

QTEST_MAIN(TestChatTabPicture)
#include "tst_chattab_picture.moc"
