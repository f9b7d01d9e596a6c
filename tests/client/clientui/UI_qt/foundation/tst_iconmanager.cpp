// Icon lookup through the active and the default pack, the built-in
// fallbacks, two-size icons, search paths and the program logo.
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/iconmanager.h"

namespace {

// Fills the whole picture with one colour, so that a single pixel is enough to tell which file an
// icon came from.
void writeIcon(const QString& path, const QSize& size, const QColor& color) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QVERIFY(image.save(path, "PNG"));
}

// The middle is taken from the picture actually returned, since an icon may deliver a smaller one
// than was asked for.
QColor centre(const QIcon& icon, const QSize& size) {
    const QImage image = icon.pixmap(size).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

// Each test runs with its own empty program folder and its own manager, because the manager keeps
// the pack choice and the loaded icons.
class TestIconManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultPackIsTheFallback();
    void builtInLogIconsWithoutAnyPack();
    void missingIconsAreNotCached();
    void iconsAreCached();
    void sizedIcons();
    void searchPaths();
    void customCountries();
    void applicationIcon();
    void defaultPackHoldsEveryNamedIcon();

private:
    QTemporaryDir* m_program = nullptr;
    // Path below the program folder's gfx folder. Nothing is created until writeIcon() puts a file
    // there.
    QString gfx(const QString& rest) const { return m_program->filePath(QStringLiteral("gfx/") + rest); }
};

void TestIconManager::init() {
    m_program = new QTemporaryDir;
    IconManager::setProgramFolderForTesting(m_program->path() + QLatin1Char('/'));
}

// Deleting the manager drops its cached icons, so that the next test does not get pictures from a
// folder that is gone.
void TestIconManager::cleanup() {
    delete IconManager::instance();
    IconManager::setProgramFolderForTesting(QString());
    delete m_program;
}

void TestIconManager::defaultPackIsTheFallback() {
    // The colours name the source: green is the default pack, black the dark one. One icon exists
    // only in the default pack, the other in both.
    writeIcon(gfx("default/16x16_only_default.png"), {16, 16}, Qt::green);
    writeIcon(gfx("default/16x16_both.png"), {16, 16}, Qt::green);
    writeIcon(gfx("dark/16x16_both.png"), {16, 16}, Qt::black);
    IconManager::setIconPack(QStringLiteral("dark"));
    QCOMPARE(centre(IconManager::getIcon(QStringLiteral("16x16_only_default.png")), {16, 16}), QColor(Qt::green));
    QCOMPARE(centre(IconManager::getIcon(QStringLiteral("16x16_both.png")), {16, 16}), QColor(Qt::black));
    // A pack that does not exist falls back for every icon.
    IconManager::setIconPack(QStringLiteral("nowhere"));
    QCOMPARE(centre(QIcon(IconManager::loadPixmap(QStringLiteral("16x16_both.png"))), {16, 16}), QColor(Qt::green));
}

void TestIconManager::builtInLogIconsWithoutAnyPack() {
    // With no gfx folder at all, an icon that is found can only be a built-in one.
    QVERIFY(!QDir(gfx(QString())).exists());
    for (const char* name : {"16x16_error.png", "16x16_warning.png"}) {
        const QIcon icon = IconManager::getIcon(QLatin1String(name));
        QVERIFY2(!icon.isNull(), name);
        QVERIFY2(centre(icon, {16, 16}).alpha() > 0, name);
    }
    // The fallbacks cover just the error and warning icons at 16 pixels; another size or another
    // name gives a null icon.
    QVERIFY(IconManager::getIcon(QStringLiteral("24x24_error.png")).isNull());
    QVERIFY(IconManager::loadPixmap(QStringLiteral("16x16_info.png")).isNull());
}

// A miss must not be remembered: an icon file that appears later has to be found by the next
// lookup.
void TestIconManager::missingIconsAreNotCached() {
    QVERIFY(IconManager::getIcon(QStringLiteral("16x16_late.png")).isNull());
    writeIcon(gfx("default/16x16_late.png"), {16, 16}, Qt::blue);
    QCOMPARE(centre(IconManager::getIcon(QStringLiteral("16x16_late.png")), {16, 16}), QColor(Qt::blue));
}

void TestIconManager::iconsAreCached() {
    writeIcon(gfx("default/16x16_kept.png"), {16, 16}, Qt::red);
    const QIcon first = IconManager::getIcon(QStringLiteral("16x16_kept.png"));
    // With the file gone, the second lookup can only be served from the cache. Equal cache keys
    // show that it is the same icon and not a similar one.
    QVERIFY(QFile::remove(gfx("default/16x16_kept.png")));
    const QIcon second = IconManager::getIcon(QStringLiteral("16x16_kept.png"));
    QCOMPARE(second.cacheKey(), first.cacheKey());
}

void TestIconManager::sizedIcons() {
    writeIcon(gfx("default/24x24_large_only.png"), {24, 24}, Qt::red);
    writeIcon(gfx("default/16x16_small_only.png"), {16, 16}, Qt::red);
    writeIcon(gfx("default/16x16_two.png"), {16, 16}, Qt::red);
    writeIcon(gfx("default/24x24_two.png"), {24, 24}, Qt::blue);
    // The 16-pixel file is the required one: without it the result is null even though a 24-pixel
    // file exists, while the 24-pixel file may be missing.
    QVERIFY(IconManager::getSizedIcon(QStringLiteral("large_only")).isNull());
    QCOMPARE(IconManager::getSizedIcon(QStringLiteral("small_only")).availableSizes(), QList<QSize>{QSize(16, 16)});
    const QIcon two = IconManager::getSizedIcon(QStringLiteral("two"));
    QCOMPARE(two.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(24, 24)}));
    // At 24 pixels the blue file must be used, not the red 16-pixel one scaled up.
    QCOMPARE(centre(two, {24, 24}), QColor(Qt::blue));
}

void TestIconManager::searchPaths() {
    writeIcon(gfx("default/16x16_check_update.png"), {16, 16}, Qt::red);
    writeIcon(gfx("dark/16x16_dark.png"), {16, 16}, Qt::black);
    // An empty pack name selects the default pack.
    IconManager::setIconPack(QString());
    QCOMPARE(IconManager::iconPackPath, gfx("default/"));
    QVERIFY(QFile::exists(QStringLiteral("iconpath:16x16_check_update.png")));
    IconManager::setIconPack(QStringLiteral("dark"));
    QCOMPARE(IconManager::iconPackPath, gfx("dark/"));
    QVERIFY(QFile::exists(QStringLiteral("iconpath:16x16_dark.png")));
    // The "iconpath:" prefix covers the active pack only. Unlike getIcon(), it does not fall back
    // to the default pack.
    QVERIFY(!QFile::exists(QStringLiteral("iconpath:16x16_check_update.png")));
    // A pack name may carry a trailing slash; it must not end up doubled in the path.
    IconManager::setIconPack(QStringLiteral("dark/"));
    QCOMPARE(IconManager::iconPackPath, gfx("dark/"));
}

void TestIconManager::customCountries() {
    writeIcon(gfx("countries/de.png"), {16, 11}, Qt::red);
    IconManager::setIconPack(QStringLiteral("default"));
    QCOMPARE(IconManager::countriesPath, gfx("countries/"));
    QVERIFY(QFile::exists(QStringLiteral("countries:de.png")));
    writeIcon(gfx("customCountries/fr.png"), {16, 11}, Qt::blue);
    // The folder is chosen when a pack is set, so the new customCountries folder is noticed only
    // after another call, even with the same pack.
    IconManager::setIconPack(QStringLiteral("default"));
    QCOMPARE(IconManager::countriesPath, gfx("customCountries/"));
    QVERIFY(QFile::exists(QStringLiteral("countries:fr.png")));
    // The custom folder replaces the standard one and does not add to it, so a flag found only in
    // the standard folder is no longer reachable.
    QVERIFY(!QFile::exists(QStringLiteral("countries:de.png")));
}

void TestIconManager::applicationIcon() {
    // The program folder is empty here, so the logo and its five sizes do not depend on any icon
    // file.
    const QIcon logo = IconManager::getInstanceData();
    QCOMPARE(logo.availableSizes(), (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
    QVERIFY(centre(logo, {64, 64}).alpha() > 0);
}

// Every icon file the interface asks for by name is in the default pack
// that the build draws. A sized name ("16x16_x.png") is the file itself;
// the image loaders add ".png" to one given without it. A bare "x.png" is
// either a file of its own ("group_300.png") or the name of a two-size icon,
// whose 16-pixel file must exist.
void TestIconManager::defaultPackHoldsEveryNamedIcon() {
    const QString source = qEnvironmentVariable("VMX_SOURCE_DIR");
    const QString binary = qEnvironmentVariable("VMX_BINARY_DIR");
    // The test reads the source tree and the built icon pack, so it is skipped when the
    // environment does not say where they are.
    if (source.isEmpty() || binary.isEmpty()) QSKIP("needs VMX_SOURCE_DIR and VMX_BINARY_DIR");
    // The capture leaves out the prefix and the ending: "iconpath:16x16_check_update.png" gives
    // 16x16_check_update. The ending is added again below, so names written with and without it
    // become one entry.
    static const QRegularExpression named(
        QStringLiteral("\"(?:iconpath:)?([0-9]+x[0-9]+_[A-Za-z0-9_]+)(?:\\.png)?\""));
    // The name must begin with a letter, so a sized name such as "16x16_x.png" cannot match here
    // as well.
    static const QRegularExpression bare(QStringLiteral("\"([a-z][a-z0-9_]*\\.png)\""));
    // Comments quote file names that are no icons.
    static const QRegularExpression comment(QStringLiteral("(^|\\s)//[^\\n]*"));
    QStringList names;
    QStringList sized;
    QDirIterator it(source + QStringLiteral("/client/clientui/UI_qt"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll()).remove(comment);
        auto matches = named.globalMatch(text);
        while (matches.hasNext()) names.append(matches.next().captured(1) + QStringLiteral(".png"));
        matches = bare.globalMatch(text);
        while (matches.hasNext()) sized.append(matches.next().captured(1));
    }
    names.removeDuplicates();
    sized.removeDuplicates();
    // The scan itself works: names from the foundation, the tree's marks
    // and the view's two-size actions.
    for (const char* name : {"16x16_warning.png", "16x16_is_talker.png", "16x16_overwolf_selected.png"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QVERIFY(sized.contains(QStringLiteral("channel_delete.png")));
    const QString pack = binary + QStringLiteral("/bin/gfx/default/");
    // An image that is missing or cannot be read has width 0, so this catches both cases.
    auto drawn = [&pack](const QString& name) { return QImage(pack + name).width() > 0; };
    for (const QString& name : names) QVERIFY2(drawn(name), qPrintable(pack + name));
    // For "channel_delete.png" either that file or "16x16_channel_delete.png" is enough.
    for (const QString& name : sized)
        QVERIFY2(drawn(name) || drawn(QStringLiteral("16x16_") + name), qPrintable(pack + QStringLiteral("16x16_") + name));
    // These three are checked by name, whatever the scan has found.
    for (const char* name : {"100x100_broken_image.png", "200x200_loading_image.png", "16x16_check_update.png"})
        QVERIFY2(drawn(QLatin1String(name)), name);
}

// Pixmaps need a GUI application object, which this macro creates.
QTEST_MAIN(TestIconManager)
#include "tst_iconmanager.moc"
