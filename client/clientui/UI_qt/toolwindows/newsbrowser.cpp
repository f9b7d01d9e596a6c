/*
 * Finds the newest numbered news folder and shows its page in a single window that deletes itself
 * on close. showNewsBrowser() asks newsIndexPath() for the page, which combines
 * latestNewsVersion() with the language setting, and the constructor then loads it. Page loads,
 * images and activated links go through newsFileOf(), which accepts a file solely when its
 * resolved path lies below the news folder. The constructor also stores the version it found, the
 * value isNewVersion() compares with. s_instance is set by the constructor and cleared by the
 * destructor, so it is null whenever no window exists.
 */
#include "toolwindows/newsbrowser.h"

#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "shell/linkopener.h"
#include "widgets/windowcloseshortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>

#include <algorithm>

#include <vmxclient/vmxclient_types.h>

NewsBrowser* NewsBrowser::s_instance = nullptr;

namespace {
// In the program's data folder, with its icons and sounds.
QString newsFolder() { return ConfigLocation::applicationPath() + QStringLiteral("news"); }
}  // namespace

// Folder names are compared as numbers, not as text: "9", "10" and "old" give 10, since "old" does
// not convert and is skipped. The result 0 stands for no usable folder, and newsIndexPath() relies
// on that.
int NewsBrowser::latestNewsVersion() {
    const QDir dir(newsFolder());
    if (!dir.exists()) return 0;
    QList<int> versions;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        bool ok = false;
        const int v = name.toInt(&ok);
        if (ok) versions << v;
    }
    if (versions.isEmpty()) return 0;
    std::sort(versions.begin(), versions.end());
    return versions.last();
}

// The stored version defaults to 0 and the comparison is strict, so an installation without news
// folders (0 > 0) reports nothing new.
bool NewsBrowser::isNewVersion() {
    return latestNewsVersion() >
           SettingsDatabase::instance()->getValue(QStringLiteral("Misc"), QStringLiteral("LastShownNewsBrowserVersion"), 0)
               .toInt();
}

QString NewsBrowser::newsIndexPath() {
    const int version = latestNewsVersion();
    if (version == 0) return {};
    const QString folder = newsFolder() + QLatin1Char('/') + QString::number(version);
    QString language =
        SettingsDatabase::instance()->getValue(QStringLiteral("Application"), QStringLiteral("Language"), QString())
            .toString();
    // Without a chosen language the system locale decides: "de_DE" is cut to "de" below, and
    // index_de.html is taken if the folder has it, otherwise index.html.
    if (language.isEmpty()) language = QLocale::system().name();
    const QString code = language.left(2);
    QString page = QStringLiteral("index");
    if (!code.isEmpty()) {
        static const QRegularExpression pattern(QStringLiteral("index_([a-z]{2})\\.html"));
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Unsorted);
        for (const QString& file : files) {
            const QRegularExpressionMatch match = pattern.match(file);
            // The comparison is case-sensitive and the pattern captures lower-case letters, so a
            // code in capitals ends at the plain index page.
            if (match.hasMatch() && match.captured(1) == code) {
                page = QStringLiteral("index_") + code;
                break;
            }
        }
    }
    return folder + QLatin1Char('/') + page + QStringLiteral(".html");
}

// The root is stored in canonical form because newsFileOf() compares it with canonical file paths;
// with a symbolic link left in it, no page would match. It is empty when the folder does not
// exist.
NewsBrowser::NewsBrowser(const QString& path) : QTextBrowser(nullptr), m_root(QDir(newsFolder()).canonicalPath()) {
    s_instance = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("NewsBrowser"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The mouse is switched off, but a link reached with Tab and activated
    // with Enter is followed as the text browser does: a page of the news
    // opens here. Anything else would show here as an empty page (only the
    // news folder is read), so it is opened as every link of the program is.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &NewsBrowser::onLinkActivated);
    new WindowCloseShortcut(this);
    // Loading calls loadResource() at once, so m_root must be set by now. The title in the next
    // line can be read only after the page is in.
    setSource(QUrl::fromLocalFile(path));
    setWindowTitle(documentTitle());
    SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("LastShownNewsBrowserVersion"),
                                           latestNewsVersion());
}

NewsBrowser::~NewsBrowser() {
    if (s_instance == this) s_instance = nullptr;
}

// Resolving to the canonical path removes ".." and symbolic links first, so a name that leaves the
// folder by either fails the prefix test.
QString NewsBrowser::newsFileOf(const QUrl& name) const {
    const QUrl resolved = source().resolved(name);
    const QFileInfo info(resolved.toLocalFile());
    const QString canonical = info.canonicalFilePath();
    // An empty root would turn the prefix into "/", which every absolute path starts with, hence
    // the test for it. The added slash keeps a neighbour such as "news2" from passing as "news".
    const bool inside = resolved.isLocalFile() && info.isFile() && !m_root.isEmpty() &&
                        canonical.startsWith(m_root + QLatin1Char('/'));
    return inside ? canonical : QString();
}

void NewsBrowser::onLinkActivated(const QUrl& link) {
    const QString page = newsFileOf(link);
    if (!page.isEmpty()) {
        QUrl target = QUrl::fromLocalFile(page);
        // The local file path carries no fragment, so it is put back here; otherwise a link to
        // "page.html#part" would open at the top.
        target.setFragment(source().resolved(link).fragment());
        setSource(target);
        return;
    }
    LinkOpener::open(link);
}

QVariant NewsBrowser::loadResource(int type, const QUrl& name) {
    const QString canonical = newsFileOf(name);
    if (canonical.isEmpty()) {
        // A refused image becomes one transparent pixel, so that the page shows nothing in its
        // place.
        if (type == QTextDocument::ImageResource) {
            QImage pixel(1, 1, QImage::Format_ARGB32);
            pixel.fill(Qt::transparent);
            return pixel;
        }
        return QByteArray();
    }
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly)) return type == QTextDocument::ImageResource ? QVariant(QImage()) : QByteArray();
    const QByteArray bytes = file.readAll();
    if (type == QTextDocument::ImageResource) {
        QImage image = QImage::fromData(bytes);
        // Data that does not decode as an image gets the same transparent pixel.
        if (image.isNull()) {
            image = QImage(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        return image;
    }
    return bytes;
}

void NewsBrowser::showNewsBrowser() {
    bool created = false;
    if (s_instance == nullptr) {
        const QString path = newsIndexPath();
        if (path.isEmpty()) {
            uilog::write(LogLevel_INFO, QStringLiteral("News directory not found"), QString());
            return;
        }
        // The pointer is not kept here: the constructor puts it in s_instance, and closing the
        // window deletes it.
        new NewsBrowser(path);
        created = true;
    }
    NewsBrowser* browser = s_instance;
    browser->show();
    // Clears the minimised bit alone, so other state bits such as maximised survive.
    browser->setWindowState(browser->windowState() & ~Qt::WindowMinimized);
    browser->raise();
    browser->activateWindow();
    // A window that was already open keeps its place and size.
    if (!created) return;
    const QSizeF docSize = browser->document()->size();
    const int width = static_cast<int>(docSize.width());
    const int height = static_cast<int>(docSize.height());
    // Centred by the size the window is about to be fixed to: halving the
    // size it was first shown at would leave the fixed window off centre.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->geometry();
        // On a 1920 x 1080 screen an 800 x 600 page goes to 960 - 400 = 560 and 540 - 300 = 240.
        browser->move(geometry.width() / 2 - width / 2, geometry.height() / 2 - height / 2);
    }
    browser->setFixedSize(width, height);
}
