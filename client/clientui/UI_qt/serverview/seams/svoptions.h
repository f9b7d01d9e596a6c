#pragma once
// What the view uses of the options dialog: nothing besides settings, which
// the view reads itself. Kept so the options subsystem has its place.

class SvOptions {
public:
    virtual ~SvOptions() = default;
    // The talking-while-muted hint is wanted.
    virtual bool warnWhenMuted() const { return false; }
};
