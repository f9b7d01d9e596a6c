#pragma once
// Label that opens its link on a left click. Links come from servers, so
// only web pages and server links are opened; any other is refused.

#include <QLabel>
#include <QUrl>

class UrlClickLabel : public QLabel {
public:
    explicit UrlClickLabel(QWidget* parent = nullptr);

    // The pointer becomes a pointing hand while the link is not empty.
    void setUrl(const QUrl& url);
    QUrl url() const { return m_url; }

    // The schemes a click opens: "http", "https" and the server links.
    static bool isOpenableScheme(const QString& scheme);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QUrl m_url;
};
