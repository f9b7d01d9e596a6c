#pragma once
// What the permission editor asks of the desktop: the system beep and the
// clipboard. Tests install their own and read what was asked.

#include <QString>

#include <memory>

class PermissionsPrompts {
public:
    virtual ~PermissionsPrompts() = default;
    virtual void beep();
    virtual void setClipboardText(const QString& text);

    static PermissionsPrompts& current();
    // Null puts the desktop's back.
    static void setCurrent(std::shared_ptr<PermissionsPrompts> prompts);
};
