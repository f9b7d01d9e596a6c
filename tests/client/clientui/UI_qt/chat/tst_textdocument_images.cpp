// Images of the rich-text view and its document: what each image source
// shows (nothing outside the allowed folders is ever opened: a FIFO there
// would block this test for good), the format probe, and the GIF movies
// with their switches, shared keys, pauses and releases.

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <sys/stat.h>
#include <sys/types.h>

#include "foundation/configlocation.h"
#include "foundation/iconmanager.h"
#include "foundation/uilog.h"
#include "richtextservices.h"
#include "textbrowser.h"
#include "textdocument.h"

namespace {

// Two frames of 2x2 pixels (red, then blue), 100 ms each, looping.
QByteArray twoFrameGif() {
    return QByteArray::fromHex(
        "474946383961" "02000200" "800000" "ff0000" "0000ff"
        "21ff0b" "4e45545343415045322e30" "03010000" "00"
        "21f904000a000000" "2c0000000002000200" "00" "02" "03040005" "00"
        "21f904000a000000" "2c0000000002000200" "00" "02" "034c1205" "00"
        "3b");
}

class PauseServices : public RichTextServices {
public:
    // Read through a plain member, so a test changes it without any signal reaching the document.
    bool animationsPaused() const override { return paused; }
    // Only connection 5 has an avatar manager. The views made by paintedView() use 0 and get none.
    QObject* avatarManager(uint64 scHandlerID) const override { return scHandlerID == 5 ? avatars : nullptr; }
    bool paused = false;
    // Not owned; points at a manager on the stack of avatarManagerHookFollowsSwitch.
    QObject* avatars = nullptr;
};

// Paints the document off screen, so no window is needed. Tests mostly call it for its side
// effect: painting is what makes the document ask for its images and create movies.
QImage render(TextBrowser& view) {
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    view.document()->drawContents(&painter);
    return image;
}

// A view with the two switches as given, its html laid out and painted
// once (which asks for every image).
std::unique_ptr<TextBrowser> paintedView(const QString& html, bool images, bool avatars) {
    auto view = std::make_unique<TextBrowser>(nullptr, 0);
    view->resize(200, 100);
    // The switches are set before the html, so the first paint already sees them. A false argument
    // makes no call at all, which lets the row "switches never set" test the view's defaults.
    if (images) view->setAnimateImages(true);
    if (avatars) view->setAnimateAvatars(true);
    view->setHtml(html);
    render(*view);
    return view;
}

QString img(const QString& path) { return QStringLiteral("<img src=\"%1\">").arg(path); }

}  // namespace

// The avatar manager of a connection, as far as the document hears it.
class FakeAvatarManager : public QObject {
    Q_OBJECT
signals:
    // Emitted by hand in avatarManagerHookFollowsSwitch. The manager reaches the view as a plain
    // QObject through avatarManager().
    void avatarAboutToBeDeleted(const QString& path);
};

// The files are written once in initTestCase() and shared by all tests, which must leave them
// unchanged; only the services are new for each test.
class TestTextDocumentImages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void imageSourceAnswer_data();
    void imageSourceAnswer();
    void hostileSourcesRenderWithoutOpening();
    void formatProbeOnlyForAllowedFiles();
    void movieKeyFromCache_data();
    void movieKeyFromCache();
    void animationBySwitch_data();
    void animationBySwitch();
    void frameMarksOneFragment();
    void pauseReleasesAndResumes();
    void imageLeavingTextReleasesMovie();
    void avatarDeletedDropsMovie();
    void avatarManagerHookFollowsSwitch();
    void brokenInvariantsNameTheirExpression();

private:
    QString writeFile(const QString& name, const QByteArray& bytes);
    // Ends in a slash, so file names are simply appended.
    QString m_cache;
    QString m_fifo;
    QString m_outsideFifo;
    // Removes its folder, FIFO included, when the test object is destroyed.
    QTemporaryDir m_outside;
    std::shared_ptr<PauseServices> m_services;
};

void TestTextDocumentImages::initTestCase() {
    m_cache = ConfigLocation::configPath() + QStringLiteral("cache/testserver/");
    QVERIFY(QDir().mkpath(m_cache));
    m_fifo = m_cache + QStringLiteral("pipe.png");
    // mkfifo fails if the name already exists, so the configuration folder must not hold a
    // pipe.png from before. The pipe never gets a writer, which is why opening it for reading
    // would wait forever.
    QCOMPARE(::mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0);
    QVERIFY(m_outside.isValid());
    // Ends in .gif so that it also tempts the probe for animations, not just the image loader.
    m_outsideFifo = m_outside.filePath(QStringLiteral("pipe.gif"));
    QCOMPARE(::mkfifo(QFile::encodeName(m_outsideFifo).constData(), 0600), 0);
    // 8x6 cannot be confused with the 1x1 placeholder or the 2x2 GIF.
    QImage red(8, 6, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(m_cache + QStringLiteral("red.png")));
    // The same picture as in the cache, so the folder alone decides the different answers.
    QVERIFY(red.save(m_outside.filePath(QStringLiteral("outside.png"))));
    writeFile(QStringLiteral("anim.gif"), twoFrameGif());
    // All three GIFs have the same bytes; the prefix of the file name decides which switch, if
    // any, applies to them.
    writeFile(QStringLiteral("icon_anim.gif"), twoFrameGif());
    writeFile(QStringLiteral("avatar_anim.gif"), twoFrameGif());
    // Makes sure Qt reads the bytes as two frames. With a single frame the movie tests would say
    // nothing about animation.
    QCOMPARE(QImageReader(m_cache + QStringLiteral("anim.gif")).imageCount(), 2);
}

// Returns the full path, or an empty string if the file cannot be opened. QFile closes and flushes
// as it goes out of scope, so the bytes are on disk when the caller continues.
QString TestTextDocumentImages::writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(m_cache + name);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return file.fileName();
}

void TestTextDocumentImages::init() {
    // A new object for each test and data row, so paused is false and avatars is null at the
    // start.
    m_services = std::make_shared<PauseServices>();
    RichTextServices::install(m_services);
}

void TestTextDocumentImages::cleanup() { RichTextServices::install(nullptr); }

class ResourceProbe : public TextBrowser {
public:
    ResourceProbe() : TextBrowser(nullptr, 0) {}
    // loadResource is protected. It is the call by which a QTextDocument gets its images from the
    // browser, so asking it directly shows the answer without any layout.
    QVariant load(const QUrl& url) { return loadResource(QTextDocument::ImageResource, url); }
};

// CACHE/ and OUTSIDE/ are marks that the test replaces, since both folders are known only at run
// time.
void TestTextDocumentImages::imageSourceAnswer_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QSize>("size");  // 1x1 = the placeholder
    const QSize placeholder(1, 1);
    QTest::newRow("FIFO in the cache") << "CACHE/pipe.png" << placeholder;
    QTest::newRow("FIFO elsewhere") << "OUTSIDE/pipe.gif" << placeholder;
    QTest::newRow("/etc/passwd") << "/etc/passwd" << placeholder;
    QTest::newRow("/dev/zero") << "/dev/zero" << placeholder;
    // The file itself is allowed, but only as a plain path: a URL with a scheme is refused even
    // when it leads to the same place.
    QTest::newRow("file: of an allowed file") << "file://CACHE/red.png" << placeholder;
    QTest::newRow("qrc:") << "qrc:/qt-project.org/styles/commonstyle/images/file-16.png" << placeholder;
    QTest::newRow(":/ resource") << ":/qt-project.org/styles/commonstyle/images/file-16.png" << placeholder;
    QTest::newRow("data:") << "data:image/png;base64,iVBORw0KGgo=" << placeholder;
    QTest::newRow("relative path") << "red.png" << placeholder;
    QTest::newRow("regular file outside") << "OUTSIDE/outside.png" << placeholder;
    // Begins with the cache folder but leads out of it, so comparing the start of the raw path is
    // not enough.
    QTest::newRow("dot-dot out of the cache") << "CACHE/../../../../../../etc/passwd" << placeholder;
    QTest::newRow("allowed file") << "CACHE/red.png" << QSize(8, 6);
    QTest::newRow("allowed GIF") << "CACHE/anim.gif" << QSize(2, 2);
    // An image not yet fetched is answered with the placeholder as well, without waiting for the
    // network.
    QTest::newRow("http while not fetched") << "http://127.0.0.1:9/x.png" << placeholder;
}

void TestTextDocumentImages::imageSourceAnswer() {
    QFETCH(QString, source);
    QFETCH(QSize, size);
    source.replace(QStringLiteral("CACHE/"), m_cache).replace(QStringLiteral("OUTSIDE/"), m_outside.path() + '/');
    ResourceProbe view;
    const QVariant answer = view.load(QUrl(source));
    // The type is checked before the value is taken out, as value<QImage>() could also convert
    // from another type such as a pixmap.
    QCOMPARE(answer.userType(), QMetaType::QImage);
    const QImage image = answer.value<QImage>();
    QVERIFY2(!image.isNull(), "a null image would make the document load the path itself");
    QCOMPARE(image.size(), size);
}

void TestTextDocumentImages::hostileSourcesRenderWithoutOpening() {
    TextBrowser view(nullptr, 0);
    view.resize(300, 200);
    // Both switches are on so that the search for animations looks at these sources too, not just
    // the still image path.
    view.setAnimateImages(true);
    view.setAnimateAvatars(true);
    QString html;
    for (const QString& src : {m_fifo, m_outsideFifo, QStringLiteral("/etc/passwd"), QStringLiteral("/dev/zero"),
                               QStringLiteral("file://") + m_fifo, QStringLiteral("FILE://") + m_outsideFifo,
                               QStringLiteral("qrc:/x.png"), QStringLiteral(":/x.png")})
        html += QStringLiteral("<img src=\"%1\">").arg(src.toHtmlEscaped());
    // A background image and a style sheet are further ways for html to name a file, and they do
    // not go through an img tag.
    html += QStringLiteral("<p style=\"background-image: url('%1')\">x</p>").arg(m_fifo);
    html += QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">").arg(m_fifo);
    view.setHtml(html);
    view.show();
    // Layout and paint ask for every image; returning here is the check.
    const QImage image = render(view);
    QVERIFY(!image.isNull());
    // The pipe ending in .gif must not have become a movie either.
    QCOMPARE(view.textDocument()->movieCount(), 0);
}

void TestTextDocumentImages::formatProbeOnlyForAllowedFiles() {
    TextBrowser view(nullptr, 0);  // a document's end empties the probe cache
    // Must answer without opening the file, or the test would hang here.
    QVERIFY(!TextDocument::imageInfo(m_outsideFifo).animated);
    // The name is filled in even for a file that is refused, as it needs only the path.
    QCOMPARE(TextDocument::imageInfo(m_outsideFifo).fileName, QStringLiteral("pipe.gif"));
    QVERIFY(!TextDocument::imageInfo(m_fifo).animated);
    QVERIFY(TextDocument::imageInfo(m_cache + QStringLiteral("anim.gif")).animated);
    QVERIFY(!TextDocument::imageInfo(m_cache + QStringLiteral("red.png")).animated);
    QVERIFY(!TextDocument::imageInfo(QStringLiteral("/dev/zero")).animated);
}

// The key is the path from "cache/" on, so the same cached file has one key whatever folder the
// configuration lies in. A path without that part is its own key, and upper and lower case count.
void TestTextDocumentImages::movieKeyFromCache_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::newRow("cached") << "/home/a/.config/x/cache/srv/anim.gif" << "cache/srv/anim.gif";
    QTest::newRow("other folder same cache") << "/opt/cfg/cache/srv/anim.gif" << "cache/srv/anim.gif";
    QTest::newRow("not cached") << "/usr/share/gfx/a.gif" << "/usr/share/gfx/a.gif";
    QTest::newRow("upper Cache is no cache") << "/x/Cache/a.gif" << "/x/Cache/a.gif";
}

void TestTextDocumentImages::movieKeyFromCache() {
    QFETCH(QString, path);
    QFETCH(QString, key);
    QCOMPARE(TextDocument::movieKey(path), key);
}

void TestTextDocumentImages::animationBySwitch_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("images");
    QTest::addColumn<bool>("avatars");
    QTest::addColumn<bool>("animated");
    // The prefix icon_ wins over both switches.
    QTest::newRow("server icon never") << "icon_anim.gif" << true << true << false;
    QTest::newRow("picture, images on") << "anim.gif" << true << false << true;
    QTest::newRow("picture, images off") << "anim.gif" << false << true << false;
    // An avatar follows its own switch alone; the one for images being on does not help it.
    QTest::newRow("avatar, avatars off") << "avatar_anim.gif" << true << false << false;
    QTest::newRow("avatar, avatars on") << "avatar_anim.gif" << false << true << true;
    QTest::newRow("switches never set") << "avatar_anim.gif" << false << false << false;
}

void TestTextDocumentImages::animationBySwitch() {
    QFETCH(QString, file);
    QFETCH(bool, images);
    QFETCH(bool, avatars);
    QFETCH(bool, animated);
    const auto view = paintedView(img(m_cache + file), images, avatars);
    // One paint has already happened in paintedView(), so the movie, if there is to be one, exists
    // by now.
    QCOMPARE(view->textDocument()->movieCount(), animated ? 1 : 0);
}

void TestTextDocumentImages::frameMarksOneFragment() {
    const QString gif = m_cache + QStringLiteral("anim.gif");
    const auto owned = paintedView(img(gif) + QStringLiteral(" and ") + img(gif), true, false);
    TextBrowser& view = *owned;
    QCOMPARE(view.textDocument()->movieCount(), 1);  // one movie per file, not per picture
    QMovie* movie = view.textDocument()->movie(gif);
    QVERIFY(movie);
    // A change of character format also emits contentsChange, so this sees the document being
    // marked for a new frame.
    QSignalSpy changed(view.document(), &QTextDocument::contentsChange);
    // Frames last 100 ms; the long limit is there for slow machines, and the wait ends at the
    // first change.
    QVERIFY(changed.wait(5000));
    // The picture is the first thing in the text, so its format belongs to the first fragment of
    // the first block.
    const QTextCharFormat first = view.document()->firstBlock().begin().fragment().charFormat();
    // The frame number goes into property 101 of the image format.
    QVERIFY(first.hasProperty(101));
    // Marking frames must stay out of the undo history, or a running picture would fill it with a
    // step per frame.
    QVERIFY(!view.document()->isUndoAvailable());
}

void TestTextDocumentImages::pauseReleasesAndResumes() {
    const QString gif = m_cache + QStringLiteral("anim.gif");
    const auto owned = paintedView(img(gif), true, false);
    TextBrowser& view = *owned;
    const QString key = TextDocument::movieKey(gif);
    // A QPointer turns null when the movie is deleted, which a plain pointer could not show.
    QPointer<QMovie> movie = view.textDocument()->movie(gif);
    m_services->paused = true;
    // Nothing tells the document about the pause; it finds out by asking animationsPaused() later,
    // hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(view.textDocument()->movieCount() == 0, 5000);
    // The movie is gone but its entry stays, as it holds the frame to go on from.
    QVERIFY(view.textDocument()->hasMovieEntry(key));
    const int frame = view.textDocument()->resumeFrame(key);
    QTRY_VERIFY(movie.isNull());  // deleted later
    m_services->paused = false;
    // Asking for the movie again creates a new object that starts at the stored frame instead of
    // the first.
    QMovie* again = view.textDocument()->movie(gif);
    QVERIFY(again);
    QCOMPARE(again->currentFrameNumber(), frame);
}

void TestTextDocumentImages::imageLeavingTextReleasesMovie() {
    const auto owned = paintedView(img(m_cache + QStringLiteral("anim.gif")), true, false);
    TextBrowser& view = *owned;
    QCOMPARE(view.textDocument()->movieCount(), 1);
    view.setHtml(QStringLiteral("only text now"));
    // The movie is not required to go within setHtml(); the document may notice later that no
    // picture uses it any more.
    QTRY_COMPARE_WITH_TIMEOUT(view.textDocument()->movieCount(), 0, 5000);
}

void TestTextDocumentImages::avatarDeletedDropsMovie() {
    const QString avatar = m_cache + QStringLiteral("avatar_anim.gif");
    const auto owned = paintedView(img(avatar), false, true);
    TextBrowser& view = *owned;
    QPointer<QMovie> movie = view.textDocument()->movie(avatar);
    QVERIFY(movie);
    // Taken after the paint, so the avatar's own probe result is already counted.
    const int probes = TextDocument::imageInfoCacheSize();
    view.textDocument()->onAvatarAboutToBeDeleted(avatar);
    QVERIFY(movie.isNull());  // at once
    QVERIFY(!view.textDocument()->hasMovieEntry(TextDocument::movieKey(avatar)));
    // The probe result goes with the movie, since a new file under the same path may have another
    // format.
    QCOMPARE(TextDocument::imageInfoCacheSize(), probes - 1);
    // Unlike after a pause no frame is remembered: the new movie begins at 0.
    QCOMPARE(view.textDocument()->movie(avatar)->currentFrameNumber(), 0);
}

void TestTextDocumentImages::avatarManagerHookFollowsSwitch() {
    // Declared before the view, so it is still alive when the view is destroyed.
    FakeAvatarManager manager;
    m_services->avatars = &manager;
    // 5 is the connection for which avatarManager() returns this manager.
    TextBrowser view(nullptr, 5);
    view.resize(200, 100);
    const QString avatar = m_cache + QStringLiteral("avatar_anim.gif");
    view.setAnimateAvatars(true);
    view.setHtml(img(avatar));
    render(view);
    QVERIFY(view.textDocument()->hasMovieEntry(TextDocument::movieKey(avatar)));
    // The slot runs inside the emit, so the entry can be checked on the next line.
    emit manager.avatarAboutToBeDeleted(avatar);
    QVERIFY(!view.textDocument()->hasMovieEntry(TextDocument::movieKey(avatar)));

    // Switching on a second time before the last off checks that turning it off also undoes a
    // renewed connection.
    view.setAnimateAvatars(false);
    view.setAnimateAvatars(true);
    view.setAnimateAvatars(false);  // off: no longer connected
    // Made by hand, as painting creates no avatar movie while the switch is off. The entry must
    // then survive the signal.
    view.textDocument()->createMovie(avatar);
    emit manager.avatarAboutToBeDeleted(avatar);
    QVERIFY(view.textDocument()->hasMovieEntry(TextDocument::movieKey(avatar)));
}

// The test defined below still runs: Qt Test finds its functions through the slots declared in the
// class, not by where they are defined.
QTEST_MAIN(TestTextDocumentImages)
// A frame from a movie the document does not hold is logged as the broken
// invariant's expression, once, in the assertion form with the document's
// path. (A frame from no movie at all cannot come: only movies are connected
// to the slot, and that line ends the process.)
void TestTextDocumentImages::brokenInvariantsNameTheirExpression() {
    QStringList lines;
    // The observer writes into a local list, so it must be removed before that list is destroyed.
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
    // Being a scope guard it also runs when a failed check returns early. It is declared after
    // lines and therefore runs before lines is destroyed.
    const auto restore = qScopeGuard([] { uilog::setObserverForTesting({}); });
    TextDocument document(nullptr);
    QMovie stranger;
    // Connected by hand, because the document connects its own movies and this one was never among
    // them.
    QObject::connect(&stranger, &QMovie::frameChanged, &document, &TextDocument::onMovieFrameChanged);
    emit stranger.frameChanged(1);
    // Exactly one line: the broken invariant is reported once and the slot does not go on to cause
    // others.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(uilog::isAssertionLineOf(lines.at(0), QStringLiteral("m_movies.contains(fileName)"),
                                      QStringLiteral("client/clientui/UI_qt/textbrowser")),
             qPrintable(lines.at(0)));
}

#include "tst_textdocument_images.moc"
