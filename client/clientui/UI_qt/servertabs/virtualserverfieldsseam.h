#pragma once
// The two fields of the virtual server editor that later subsystems make:
// the server password field, which gives back the value it held on Escape
// and starts a new value from an empty field, and the banner image field,
// which takes an image dragged out of the same server's file browser and
// reports it as a server image link through its signal imageDropped(QString);
// it is given the handler id of the edited connection, whose images alone
// it takes.
// The stand-in makes neither, and the form keeps its plain line edits.

#include <QtGlobal>

#include <memory>

class QLineEdit;
class QWidget;

class VirtualServerFieldsSeam {
public:
    virtual ~VirtualServerFieldsSeam() = default;
    virtual QLineEdit* makePasswordField(QWidget* /*parent*/) { return nullptr; }
    virtual QLineEdit* makeBannerImageField(QWidget* /*parent*/, quint64 /*scHandlerID*/) { return nullptr; }

    static VirtualServerFieldsSeam& current();
    static void install(std::shared_ptr<VirtualServerFieldsSeam> seam);
};
