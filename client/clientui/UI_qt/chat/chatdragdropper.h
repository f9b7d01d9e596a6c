#pragma once
// Shared by the chat input and the chat tabs: the chat text of dropped
// server files.

#include <QString>

class QMimeData;

class ChatDragDropper {
public:
    virtual ~ChatDragDropper() = default;
    // The chat links of the dropped server files ("vmx/files"), joined by
    // " "; empty for other data.
    static QString fileLinksText(const QMimeData* data);
};
