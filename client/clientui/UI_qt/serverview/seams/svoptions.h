#pragma once
// What the view uses of the options dialog's settings.

#include "../serverviewsupport.h"

class SvOptions {
public:
    virtual ~SvOptions() = default;
    // The talking-while-muted warning is wanted ("Application"/"WarnTalkMuted").
    virtual bool warnWhenMuted() const {
        return svsettings::boolValue(QStringLiteral("Application"), QStringLiteral("WarnTalkMuted"), true);
    }
};
