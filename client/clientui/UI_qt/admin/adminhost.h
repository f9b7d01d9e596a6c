#pragma once
// The few things the channel dialog and its description window ask of the
// desktop rather than of the server: a colour chosen by the user and the
// warning beep. The default shows Qt's colour dialog and beeps; tests put
// their own answers here.

#include <QColor>

class QWidget;

class AdminHost {
public:
    virtual ~AdminHost() = default;
    // An invalid colour when the user cancelled.
    virtual QColor chooseColor(const QColor& initial, QWidget* parent);
    virtual void beep();

    static AdminHost& current();
    // Null restores the default.
    static void setCurrent(AdminHost* host);
};
