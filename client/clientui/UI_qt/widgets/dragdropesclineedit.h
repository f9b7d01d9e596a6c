#pragma once
// Search field that also takes a client dragged from the channel tree or the
// contact list and reports its unique identifier.

#include "widgets/esclineedit.h"

class DragDropEscLineEdit : public EscLineEdit {
    Q_OBJECT

public:
    explicit DragDropEscLineEdit(QWidget* parent = nullptr, int type = Plain);

signals:
    void addDroppedClient(const QString& uniqueIdentifier);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
