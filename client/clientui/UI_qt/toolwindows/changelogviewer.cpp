/*
 * Shows a change log in one of two windows, one for the local file and one for a log fetched over
 * the network. The local path reads the file again on each call. The network path runs as a loop
 * of signals: requestChangeLog takes a mirror from nextMirror and starts a request, and
 * onRequestFinished either shows the body or calls requestChangeLog again until the mirrors run
 * out. m_reply marks the one request in flight, and both ways of cutting a request short, the
 * timeout and the size limit, abort it and so end in onRequestFinished as well.
 */
#include "toolwindows/changelogviewer.h"

#include "foundation/configlocation.h"
#include "foundation/iconmanager.h"
#include "foundation/inerttextdocument.h"
#include "foundation/uilog.h"
#include "toolwindows/logtextedit.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// At most one window of each kind. Closing a window deletes it, and the destructor sets its
// pointer back to null, so the next call builds a new one.
ChangeLogViewer* ChangeLogViewer::s_local = nullptr;
ChangeLogViewer* ChangeLogViewer::s_online = nullptr;

namespace {
constexpr int kDefaultWidth = 617;
constexpr int kDefaultHeight = 500;

// Mirror addresses come from files beside the program, but a page they
// serve is shown to the user: only the web's own schemes are asked.
bool isWebAddress(const QString& address) {
    // The host check turns away relative text: "logs/list" parses as a valid URL but has neither
    // host nor scheme.
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
}  // namespace

ChangeLogViewer::ChangeLogViewer(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ChangeLogViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Changelog"));
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_changelog.png")));
    auto* layout = new QVBoxLayout(this);
    m_textEdit = new QTextEdit(this);
    m_textEdit->setObjectName(QStringLiteral("changeLogTextEdit"));
    // A page from a mirror may name images; nothing it names is loaded.
    m_textEdit->setDocument(new InertTextDocument(m_textEdit));
    m_textEdit->setReadOnly(true);
    m_textEdit->setLineWrapMode(QTextEdit::NoWrap);
    QFont font = m_textEdit->font();
    font.setFamilies({LogTextEdit::fixedPitchFamily()});
    m_textEdit->setFont(font);
    layout->addWidget(m_textEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    layout->addWidget(buttons);
    resize(kDefaultWidth, kDefaultHeight);
}

ChangeLogViewer::~ChangeLogViewer() {
    if (s_local == this) s_local = nullptr;
    if (s_online == this) s_online = nullptr;
}

// The slash is added only where it is missing: "m/x" and "m/x/" with build "42" both give
// "m/x/42/changelog_client.txt".
QString ChangeLogViewer::changeLogAddress(const QString& mirror, const QString& build) {
    QString address = mirror;
    if (!address.endsWith(QLatin1Char('/'))) address += QLatin1Char('/');
    return address + build + QStringLiteral("/changelog_client.txt");
}

void ChangeLogViewer::showChangeLog(QWidget* parent) {
    if (s_local == nullptr) s_local = new ChangeLogViewer(parent);
    s_local->setChangeLogText(readLocalChangeLog());
    s_local->show();
    s_local->raise();
    s_local->activateWindow();
}

// The build counts only when the window is created. While it is open, a further call just raises
// it and starts no second request.
void ChangeLogViewer::showChangeLogForVersion(QWidget* parent, const QString& build) {
    if (s_online == nullptr) {
        s_online = new ChangeLogViewer(parent);
        s_online->requestChangeLog(build);
    }
    s_online->show();
    s_online->raise();
    s_online->activateWindow();
}

QString ChangeLogViewer::readLocalChangeLog() {
    // The program's data folder: beside the program in a build, share/vmxclient
    // when installed.
    const QString path = ConfigLocation::applicationPath() + QStringLiteral("changelog.txt");
    // Only a plain file: a FIFO in its place would block the UI thread.
    if (!QFileInfo(path).isFile()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    // Read whole: the file ships with the program, and the mirror's size
    // limit would cut a long change log off without a word.
    QByteArray bytes = file.readAll();
    // The text ends at the first zero byte: "abc", zero, "def" shows "abc". Latin-1 maps each byte
    // to one character, so the conversion cannot fail.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return QString::fromLatin1(bytes);
}

void ChangeLogViewer::setChangeLogText(const QString& text) {
    if (Qt::mightBeRichText(text))
        m_textEdit->setHtml(text);
    else
        m_textEdit->setPlainText(text);
    // Empty text leaves the window at the size it has.
    if (text.isEmpty()) return;
    const QFontMetrics metrics(m_textEdit->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // The widest line plus 50 pixels, capped by the screen: 700 gives 750, while 1300 on a screen
    // 1280 wide gives 1280. Text of nothing but line breaks measures 0 and gets the default width.
    int width = widest == 0 ? kDefaultWidth : widest + 50;
    int height = kDefaultHeight;
    if (QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        if (available.isValid()) {
            width = qMin(width, available.width());
            height = qMin(height, available.height());
        }
    }
    resize(width, height);
}

// An empty version means "the same build from the next mirror": m_version keeps the build of the
// first call. While a reply is pending the call does nothing, so a caller that wants the next
// mirror must clear m_reply first.
void ChangeLogViewer::requestChangeLog(const QString& version) {
    if (m_reply != nullptr) return;
    setChangeLogText(tr("Loading..."));
    if (!version.isEmpty()) m_version = version;
    const QString mirror = nextMirror();
    if (mirror.isEmpty()) {
        setChangeLogText(tr("Failed to load changelog."));
        return;
    }
    // Made once and reused for each mirror. As a child of the window it goes when the window
    // closes, and a pending reply goes with it.
    if (m_network == nullptr) m_network = new QNetworkAccessManager(this);
    if (m_timer == nullptr) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        m_timer->setInterval(kRequestTimeoutMs);
        connect(m_timer, &QTimer::timeout, this, &ChangeLogViewer::onRequestTimeout);
    }
    QNetworkRequest request{QUrl(changeLogAddress(mirror, m_version))};
    // A redirect is a failed mirror: the next one is asked instead, and the
    // place the redirect names is never visited.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &ChangeLogViewer::onRequestFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, &ChangeLogViewer::onReplyData);
    m_timer->start();
}

void ChangeLogViewer::onReplyData() {
    // Nothing is read before the reply finishes, so bytesAvailable is all that has arrived so far;
    // exactly 1048576 bytes still pass. abort emits finished, and onRequestFinished may already
    // have put the next mirror's reply into m_reply when it returns, so nothing that uses m_reply
    // may follow.
    if (m_reply != nullptr && m_reply->bytesAvailable() > kMaxBodyBytes) m_reply->abort();
}

void ChangeLogViewer::onRequestFinished() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    // A reply that is no longer the current one is only disposed of; it must not stop the timer of
    // its successor.
    if (reply == nullptr || reply != m_reply) {
        if (reply != nullptr) reply->deleteLater();
        return;
    }
    if (m_timer != nullptr) m_timer->stop();
    // Cleared before the call at the end, which would otherwise return at its pending check.
    // deleteLater waits for the event loop, so the body can still be read below.
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The status is checked besides the error, since an unfollowed redirect such as 302 arrives
    // without one; a missing status reads as 0 and fails too. The size is checked again for data
    // that came in with the end of the reply.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 &&
        reply->bytesAvailable() <= kMaxBodyBytes) {
        QTextStream stream(reply);
        stream.setAutoDetectUnicode(true);
        const QString body = stream.readAll();
        // Some servers announce a move in a page with a success status; such a page counts as a
        // failed mirror.
        if (!body.contains(QLatin1String("document has moved"))) {
            setChangeLogText(body);
            return;
        }
    }
    requestChangeLog(QString());
}

void ChangeLogViewer::onRequestTimeout() {
    if (m_reply != nullptr) m_reply->abort();
}

QString ChangeLogViewer::nextMirror() {
    // Loaded and empty means that every mirror was tried, which ends the search. Without the flag
    // the files would be read again and the same mirrors asked forever.
    if (m_mirrorsLoaded && m_mirrors.isEmpty()) return {};
    if (!m_mirrors.isEmpty()) return takeRandomMirror();
    m_mirrorsLoaded = true;
    const QString dir = ConfigLocation::applicationPath();
    if (QFileInfo(dir + QStringLiteral("update.ini")).isFile()) {
        QSettings update(dir + QStringLiteral("update.ini"), QSettings::IniFormat);
        const QString alpha = update.value(QStringLiteral("Channel/alpha")).toString();
        // This address is returned without entering m_mirrors, so it is the sole candidate: if it
        // fails, the next call finds the list empty and mirrors.ini is not consulted.
        if (!alpha.isEmpty()) {
            if (isWebAddress(alpha)) return alpha;
            uilog::warning(QStringLiteral("Ignoring changelog mirror that is not a web address"));
            return {};
        }
    }
    const QString mirrorsPath = dir + QStringLiteral("mirrors.ini");
    if (!QFileInfo(mirrorsPath).isFile()) return {};
    QSettings mirrors(mirrorsPath, QSettings::IniFormat);
    // The file is ours, but a damaged size must not spin the UI thread.
    const int count = qBound(0, mirrors.beginReadArray(QStringLiteral("mirrors")), 1000);
    QStringList groups;
    for (int i = 0; i < count; ++i) {
        mirrors.setArrayIndex(i);
        groups << mirrors.value(QStringLiteral("mirror")).toString();
    }
    // The array must be closed before the addresses are read: inside it, keys are looked up below
    // "mirrors" and the current index, and group + "/url" would not be found.
    mirrors.endArray();
    for (const QString& group : groups) {
        if (group.isEmpty()) continue;
        const QString url = mirrors.value(group + QStringLiteral("/url")).toString();
        if (url.isEmpty()) continue;
        if (!isWebAddress(url)) {
            uilog::warning(QStringLiteral("Ignoring changelog mirror that is not a web address"));
            continue;
        }
        m_mirrors << url;
    }
    return takeRandomMirror();
}

// Taking the entry out of the list is what keeps a failed mirror from being asked again. The empty
// check comes first because a random index needs at least one entry.
QString ChangeLogViewer::takeRandomMirror() {
    if (m_mirrors.isEmpty()) return {};
    const int index = static_cast<int>(QRandomGenerator::global()->bounded(static_cast<quint32>(m_mirrors.size())));
    return m_mirrors.takeAt(index);
}
