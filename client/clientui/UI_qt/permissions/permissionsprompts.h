#pragma once
// What the permission editor asks of the desktop: the system beep, the
// clipboard and the confirmations the user may silence for good. Tests
// install their own and read what was asked.

#include <QString>

class QWidget;

#include <memory>

class PermissionsPrompts {
public:
    virtual ~PermissionsPrompts() = default;
    virtual void beep();
    virtual void setClipboardText(const QString& text);
    // A Yes/No confirmation (rich text) remembered under `key`: 1 yes, 0 no.
    virtual int ask(const QString& title, const QString& text, const QString& key, QWidget* parent);

    static PermissionsPrompts& current();
    // Null puts the desktop's back.
    static void setCurrent(std::shared_ptr<PermissionsPrompts> prompts);
};
