#pragma once
// The news pages that come with the installation ("news/<n>/index*.html"
// beside the program), shown once per new version in the user's language,
// at the page's own size; it reacts to no mouse input.

#include <QTextBrowser>

class NewsBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit NewsBrowser(const QString& path);
    ~NewsBrowser() override;

    static void showNewsBrowser();
    static bool isNewVersion();
    static int latestNewsVersion();
    static QString newsIndexPath();
    static NewsBrowser* instance() { return s_instance; }

protected:
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void wheelEvent(QWheelEvent*) override {}
    void contextMenuEvent(QContextMenuEvent*) override {}
    // Only plain files below the news folder are read; everything else is
    // an empty answer (a FIFO named there would block the UI thread).
    QVariant loadResource(int type, const QUrl& name) override;

private slots:
    // A link activated from the keyboard.
    void onLinkActivated(const QUrl& link);

private:
    // The file below the news folder that `name` (relative to the page
    // shown) leads to, empty when it leads anywhere else.
    QString newsFileOf(const QUrl& name) const;

    static NewsBrowser* s_instance;
    QString m_root;
};
