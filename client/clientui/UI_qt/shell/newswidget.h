#pragma once
// The news ticker of the status bar: an italic "News:", the scrolling
// banner and a close button. Closing hides the current news; "Disable news"
// in the context menu switches news off. Both are remembered in "News".

#include <QWidget>

class NewsBanner;

class NewsWidget : public QWidget {
    Q_OBJECT

public:
    explicit NewsWidget(QWidget* parent = nullptr);

    void setNews(const QString& newsText);
    NewsBanner* banner() const { return m_banner; }

signals:
    void newsWidgetClosed();

public slots:
    void onCloseNews();
    void onDisableNews();

private:
    NewsBanner* m_banner = nullptr;
};
