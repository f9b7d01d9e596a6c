#pragma once
// The server's host banner in a server tab: a still or animated image from
// a web address or a server image link, reloaded on the server's interval,
// resized by the server's mode and never taller than 300 pixels. Tabs that
// show the same address share one animation.

#include "widgets/urlclicklabel.h"

class BannerMovie;

class Banner : public UrlClickLabel {
    Q_OBJECT

public:
    // Resize modes of the server.
    enum ResizeMode { NoResize = 0, StretchToWidth = 1, FitToWidth = 2 };
    static constexpr int kMaximumHeight = 300;

    explicit Banner(quint64 handlerId, QWidget* parent = nullptr);
    ~Banner() override;

    // Address text as the server gives it; interval in seconds (0: none).
    void setBanner(const QString& text, unsigned reloadInterval);
    static quint16 bannerKey(const QString& address);

    QSize minimumSizeHint() const override;

    QString bannerUrl() const { return m_bannerUrl; }
    unsigned reloadInterval() const { return m_reloadInterval; }
    // The reload period in milliseconds for a period in seconds (0: none).
    static int reloadMilliseconds(unsigned seconds);
    int resizeMode() const { return m_resizeMode; }
    BannerMovie* bannerMovie() const;

public slots:
    void onBannerAvailable(quint64 handlerId, const QString& file, bool temporary);
    void onDisconnected();
    void onReloadBanner();

protected:
    void paintEvent(QPaintEvent* event) override;
    // The server's host banner resize mode (0 when it cannot be read).
    virtual int readResizeMode() const;

private:
    QString requestFile() const;
    void releaseMovie();

    quint64 m_handlerId;
    unsigned m_reloadInterval = 0;
    int m_resizeMode = 0;
    QString m_bannerUrl;
    // This banner is counted in the use count of its address's movie.
    bool m_counted = false;
};
