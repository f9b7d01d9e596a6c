#pragma once
// A rich-text document for text from outside (a server's news, another
// program's clipboard) that never loads what the text names. A plain
// QTextDocument reads any local path an image or style sheet names, and a
// FIFO there would block the UI thread; here every image is one transparent
// pixel and every other resource is empty.

#include <QTextDocument>

class InertTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
