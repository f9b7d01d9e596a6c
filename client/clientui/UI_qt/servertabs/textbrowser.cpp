#include "textbrowser.h"

#include <QToolTip>

#include "infoframeservices.h"

TextBrowser::TextBrowser(QWidget* parent, uint64 scHandlerID) : QTextBrowser(parent), m_scHandlerID(scHandlerID) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &TextBrowser::onLinkClicked);
    connect(this, &QTextBrowser::highlighted, this, [this](const QUrl& url) { onAnchorHighlighted(url.toString()); });
}

TextBrowser::~TextBrowser() = default;

bool TextBrowser::isOpenableLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    return scheme == QLatin1String("vmxserver");
}

void TextBrowser::onLinkClicked(const QUrl& url) {
    if (isOpenableLink(url)) InfoFrameServices::current().openLink(url);
}

void TextBrowser::onAnchorHighlighted(const QString& link) {
    if (link.isEmpty()) QToolTip::hideText();
}
