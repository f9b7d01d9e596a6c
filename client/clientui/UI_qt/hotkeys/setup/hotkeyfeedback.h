#pragma once
// The hotkey windows' small signals to the user that are no question: the
// system beep and a tool tip at a point of the screen. Questions and modal
// runs go through the dialogs' prompt seam; these two go here, so tests can
// read what the user would have seen and heard. UI thread.

#include <QPoint>
#include <QString>

class QWidget;

class HotkeyFeedback {
public:
    virtual ~HotkeyFeedback() = default;

    virtual void beep() const;
    // `globalPos` in screen coordinates; `widget` is the tool tip's owner.
    virtual void showToolTip(const QPoint& globalPos, const QString& text, QWidget* widget) const;

    // The installed feedback; installing null puts the default back. The
    // caller keeps ownership.
    static const HotkeyFeedback& current();
    static void setCurrent(const HotkeyFeedback* feedback);
};
