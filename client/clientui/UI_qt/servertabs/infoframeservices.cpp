/*
 * Keeps the one shared set of services the info pages call, and gives the default answers for web
 * images, the clock and links.
 */
#include "infoframeservices.h"

#include <QDesktopServices>
#include <QElapsedTimer>

#include "foundation/remoteimagefetcher.h"

namespace {
std::shared_ptr<InfoFrameServices>& installed() {
    static std::shared_ptr<InfoFrameServices> services = std::make_shared<InfoFrameServices>();
    return services;
}
}  // namespace

QString InfoFrameServices::requestWebImage(const QUrl& url, uint64 scHandlerID, uint64 channelID) {
    if (RemoteImageFetcher::m_instance == nullptr) return {};
    return RemoteImageFetcher::m_instance->requestImage(url, scHandlerID, channelID, RemoteImageFetcher::CHANNEL_IMAGE);
}

// The clock starts at the first call, which returns about 0, so only differences between readings
// mean anything.
qint64 InfoFrameServices::monotonicMs() const {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

void InfoFrameServices::openLink(const QUrl& url) { QDesktopServices::openUrl(url); }

// The reference owns nothing: after install() it is valid only if someone else still holds the old
// set.
InfoFrameServices& InfoFrameServices::current() { return *installed(); }
std::shared_ptr<InfoFrameServices> InfoFrameServices::installedServices() { return installed(); }

void InfoFrameServices::install(std::shared_ptr<InfoFrameServices> services) {
    installed() = services ? std::move(services) : std::make_shared<InfoFrameServices>();
}
