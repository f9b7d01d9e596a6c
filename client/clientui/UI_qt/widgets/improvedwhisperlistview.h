#pragma once
// Whisper list that takes dropped whisper targets: channels and clients from
// the channel tree, entries of the whisper dialog's quick-access tree, and
// anything that carries no client data.

#include "widgets/improvedlistview.h"

class QDragMoveEvent;
class QDropEvent;
class QMimeData;

class ImprovedWhisperListView : public ImprovedListView {
    Q_OBJECT

public:
    explicit ImprovedWhisperListView(QWidget* parent = nullptr);

    bool acceptsDrag(const QDropEvent* event) const;
    // The same decision for drag data from `source` (null: another program).
    static bool acceptsDrag(const QMimeData* data, QObject* source);

signals:
    void signalDropEvent(QDropEvent* event);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
