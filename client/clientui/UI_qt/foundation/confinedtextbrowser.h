#pragma once
// A read-only rich-text view for text other clients or a server wrote (a
// host message, pokes). A plain QTextBrowser reads any local path an image
// names, and a FIFO or device there blocks the UI thread for good; this view
// answers every resource itself: regular files below the program's own
// folders, web images from the image cache (asked for on first sight, as the
// chat views do), and a transparent pixel for anything else. Style sheets
// and other resources are never read.

#include <QTextBrowser>

class ConfinedTextBrowser : public QTextBrowser {
    Q_OBJECT

public:
    using QTextBrowser::QTextBrowser;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
