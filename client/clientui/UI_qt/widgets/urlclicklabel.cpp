#include "widgets/urlclicklabel.h"

#include "foundation/uilog.h"

#include <QDesktopServices>
#include <QMouseEvent>

UrlClickLabel::UrlClickLabel(QWidget* parent) : QLabel(parent) {}

void UrlClickLabel::setUrl(const QUrl& url) {
    m_url = url;
    setCursor(m_url.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

bool UrlClickLabel::isOpenableScheme(const QString& scheme) {
    const QString s = scheme.toLower();
    // A server's link opens unasked only as a web page or a server link: a
    // mail link would start the mail program at the server's word.
    return s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("vmxserver");
}

void UrlClickLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
    // Without a link the empty one goes to the system, which opens nothing.
    if (m_url.isEmpty()) {
        QDesktopServices::openUrl(m_url);
        return;
    }
    // A server chooses this link: a file, script or other handler must not
    // start from a click on a banner.
    if (!isOpenableScheme(m_url.scheme())) {
        uilog::info(QStringLiteral("Refused to open a link of scheme \"%1\"").arg(m_url.scheme()));
        return;
    }
    QDesktopServices::openUrl(m_url);
}
