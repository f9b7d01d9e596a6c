#pragma once
// A line edit that takes one image file dragged out of the file browser of
// the same server and reports it as a server image link
// ("vmximage://<file>?channel=<id>&path=<folder>"); the owner sets the text.

#include <QLineEdit>

class ImprovedLineEditDrop : public QLineEdit {
    Q_OBJECT

public:
    explicit ImprovedLineEditDrop(QWidget* parent = nullptr);

signals:
    void imageDropped(const QString& link);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
