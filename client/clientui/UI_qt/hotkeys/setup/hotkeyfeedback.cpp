/*
 * Sends beeps and tool tips to QApplication and QToolTip unless another object is installed;
 * setCurrent() stores a bare pointer, so that object must stay alive until it is replaced or null
 * is installed.
 */
#include "hotkeys/setup/hotkeyfeedback.h"

#include <QApplication>
#include <QToolTip>

namespace {
const HotkeyFeedback*& installed() {
    static const HotkeyFeedback* feedback = nullptr;
    return feedback;
}
}  // namespace

void HotkeyFeedback::beep() const {
    QApplication::beep();
}

void HotkeyFeedback::showToolTip(const QPoint& globalPos, const QString& text, QWidget* widget) const {
    QToolTip::showText(globalPos, text, widget);
}

const HotkeyFeedback& HotkeyFeedback::current() {
    static const HotkeyFeedback fallback;
    return installed() ? *installed() : fallback;
}

void HotkeyFeedback::setCurrent(const HotkeyFeedback* feedback) {
    installed() = feedback;
}
