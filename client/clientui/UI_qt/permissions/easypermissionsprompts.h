#pragma once
// The two questions the basic permission page asks while applying: keep or
// remove the permissions no control stands for, and the refusal to strip
// grants from one's own Server Admin group. The default shows the dialogs
// window-modal; tests install their own answers.

#include <QList>
#include <QString>

#include <memory>

class PermissionsManager;
class QWidget;

class EasyPermissionsPrompts {
public:
    virtual ~EasyPermissionsPrompts() = default;
    // True: remove them; false: keep them.
    virtual bool removeExtraPermissions(PermissionsManager* manager, const QList<uint>& ids, QWidget* parent);
    virtual void forbidden(QWidget* parent, const QString& title, const QString& text);

    static EasyPermissionsPrompts& current();
    // Null puts the dialogs back.
    static void setCurrent(std::shared_ptr<EasyPermissionsPrompts> prompts);
};
