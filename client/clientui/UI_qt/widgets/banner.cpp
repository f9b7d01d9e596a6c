#include "widgets/banner.h"

#include "foundation/clienthelpers.h"
#include "foundation/remoteimagefetcher.h"
#include "widgets/bannermovie.h"

#include <limits>

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

namespace {
const QString kImageLinkScheme = QStringLiteral("vmximage://");
const QString kTaggedImageLink = QStringLiteral("[img]vmximage://");
// Server property: the host banner's resize mode.
constexpr int kHostBannerModeProperty = 78;
}  // namespace

Banner::Banner(quint64 handlerId, QWidget* parent) : UrlClickLabel(parent), m_handlerId(handlerId) {
    hide();
    setContextMenuPolicy(Qt::PreventContextMenu);
    setScaledContents(true);
    if (RemoteImageFetcher* fetcher = RemoteImageFetcher::m_instance)
        connect(fetcher, &RemoteImageFetcher::bannerAvailable, this, &Banner::onBannerAvailable);
}

Banner::~Banner() { releaseMovie(); }

quint16 Banner::bannerKey(const QString& address) { return qChecksum(QByteArrayView(address.toUtf8())); }

QSize Banner::minimumSizeHint() const { return QSize(-1, -1); }

BannerMovie* Banner::bannerMovie() const { return qobject_cast<BannerMovie*>(movie()); }

int Banner::readResizeMode() const {
    return getServerVariableAsInt(m_handlerId, kHostBannerModeProperty);
}

void Banner::releaseMovie() {
    if (m_counted)
        BannerMovie::release(bannerKey(m_bannerUrl));
    m_counted = false;
}

void Banner::setBanner(const QString& text, unsigned reloadInterval) {
    // The tags come off before the address is compared with the one shown:
    // the stored address never has them, so a tagged text compared as it
    // came always differed, and setting the same tagged banner again hid it
    // and released the movie it was still showing.
    QString address = text;
    if (address.startsWith(kTaggedImageLink, Qt::CaseInsensitive)) {
        address.remove(QStringLiteral("[img]"), Qt::CaseInsensitive);
        address.remove(QStringLiteral("[/img]"), Qt::CaseInsensitive);
    }
    if (!m_bannerUrl.isEmpty() && m_bannerUrl != address) {
        hide();
        setMovie(nullptr);
        releaseMovie();
    }
    m_bannerUrl = address;
    setMinimumHeight(0);

    if (BannerMovie* movie = BannerMovie::find(bannerKey(m_bannerUrl))) {
        // Each banner counts once, however often its address is set again:
        // counted at every setting but released once, the count never
        // came back to 0, so the movie and its temporary file were never
        // freed.
        if (!m_counted) {
            movie->addUse();
            m_counted = true;
        }
        disconnect(movie, &BannerMovie::reloadBanner, this, &Banner::onReloadBanner);
        connect(movie, &BannerMovie::reloadBanner, this, &Banner::onReloadBanner);
    }
    m_reloadInterval = reloadInterval;

    const QString file = requestFile();
    if (!file.isEmpty())
        onBannerAvailable(m_handlerId, file, false);
}

QString Banner::requestFile() const {
    RemoteImageFetcher* fetcher = RemoteImageFetcher::m_instance;
    if (!fetcher || m_bannerUrl.isEmpty())
        return QString();
    if (m_bannerUrl.startsWith(kImageLinkScheme, Qt::CaseInsensitive))
        return fetcher->requestVmxImage(m_bannerUrl, m_handlerId, RemoteImageFetcher::BANNER);
    return fetcher->requestImage(QUrl(m_bannerUrl), m_handlerId, 0, RemoteImageFetcher::BANNER);
}

void Banner::onBannerAvailable(quint64 handlerId, const QString& file, bool temporary) {
    if (handlerId != m_handlerId)
        return;
    m_resizeMode = readResizeMode();

    const quint16 key = bannerKey(m_bannerUrl);
    BannerMovie* movie = BannerMovie::find(key);
    if (movie) {
        if (movie->fileName() != file)
            movie->setFileName(file);
        movie->jumpToFrame(0);
        // A banner that gets another tab's movie here counts too: left
        // uncounted, it lost its movie (and showed nothing) as soon as the
        // tab that made it released it.
        if (!m_counted) {
            movie->addUse();
            m_counted = true;
        }
    } else {
        movie = BannerMovie::create(file, key);
        if (!movie)
            return;
        m_counted = true;
    }
    disconnect(movie, &BannerMovie::reloadBanner, this, &Banner::onReloadBanner);
    connect(movie, &BannerMovie::reloadBanner, this, &Banner::onReloadBanner);

    setMovie(movie);
    movie->start();
    movie->setReloadInterval(reloadMilliseconds(m_reloadInterval));
    movie->setTemporary(temporary);
    show();
}

int Banner::reloadMilliseconds(unsigned seconds) {
    // The seconds are the server's number. Multiplied in 32 bits they
    // wrapped: 4294968 s became a reload every 704 ms (the image deleted and
    // fetched again without end), and from 2147484 s on the period turned
    // negative and the banner never reloaded. Longer periods than the
    // timer takes reload at its longest, about 24 days.
    const qint64 milliseconds = qint64(seconds) * 1000;
    return int(qMin<qint64>(milliseconds, std::numeric_limits<int>::max()));
}

void Banner::onReloadBanner() { requestFile(); }

void Banner::onDisconnected() {
    hide();
    setMinimumHeight(0);
    setMovie(nullptr);
    releaseMovie();
    m_bannerUrl.clear();
}

void Banner::paintEvent(QPaintEvent* /*event*/) {
    QMovie* current = movie();
    if (!current)
        return;
    QPainter painter(this);
    drawFrame(&painter);
    const int m = margin();
    const QRect area = contentsRect().adjusted(m, m, -m, -m);
    QPixmap frame = current->currentPixmap();
    if (frame.isNull())
        return;
    if (m_resizeMode == StretchToWidth)
        frame = frame.scaled(area.width(), frame.height() - m, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else if (m_resizeMode == FitToWidth)
        frame = frame.scaledToWidth(area.width(), Qt::SmoothTransformation);
    const int height = qMin(frame.height() - m, kMaximumHeight);
    if (minimumHeight() != height || maximumHeight() != height) {
        setMinimumHeight(height);
        setMaximumHeight(height);
    }
    style()->drawItemPixmap(&painter, area, Qt::AlignLeft, frame);
}
