#pragma once
// Text edit that takes server files dragged from the file browser and
// inserts them as chat file links.

#include "widgets/improvedtextedit.h"

class ImprovedTextEditDrop : public ImprovedTextEdit {
public:
    explicit ImprovedTextEditDrop(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
