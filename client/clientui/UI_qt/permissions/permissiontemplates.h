#pragma once
// The fixed templates the basic permission page offers for a group: what
// each always sets, what each check box and combo box option stands for,
// how the template sets the page's controls, and a few numbers. Built in
// code; nothing from the server or the settings feeds them.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// One permission a template sets. The value is a bool, an int, or (under
// the option key "*" of a combo box) a QVariantMap from option text to int.
struct PermDef {
    QString name;
    QVariant value;
};

class Template {
public:
    Template();
    virtual ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    virtual QString name() const = 0;

protected:
    // Declared between name and isServerAdmin so that the virtual table
    // keeps the order destructor, name, init, initWidgetPermissions,
    // isServerAdmin.
    virtual void init() = 0;
    virtual void initWidgetPermissions(int power) = 0;

public:
    virtual bool isServerAdmin() const { return false; }

    // Read by the page, never changed after construction.
    QList<PermDef> m_permissions;
    QHash<QString, QList<PermDef>> m_checkBoxPermissions;
    QHash<QString, QHash<QString, QList<PermDef>>> m_comboBoxPermissions;
    QHash<QString, QVariant> m_widgetValues;
    QHash<QString, QStringList> m_comboBoxOptions;
    QStringList m_specialPermissions;
    int m_modifyPower = 0;
    int m_filetransferPower = 0;
    quint64 m_iconId = 0;

protected:
    void addCheckBox(const QString& checkBox, const QList<PermDef>& defs);
    void addComboBox(const QString& comboBox, const QString& option, const QList<PermDef>& defs);
    void setWidgetValues(const QList<QPair<QString, QVariant>>& values);
};

class TemplateServerGroup : public Template {
protected:
    void initWidgetPermissions(int power) override;
};

class TemplateServerAdmin : public TemplateServerGroup {
public:
    TemplateServerAdmin();
    QString name() const override;
    bool isServerAdmin() const override { return true; }

protected:
    void init() override;
};

class TemplateNormal : public TemplateServerGroup {
public:
    TemplateNormal();
    QString name() const override;

protected:
    void init() override;
};

class TemplateGuest : public TemplateServerGroup {
public:
    TemplateGuest();
    QString name() const override;

protected:
    void init() override;
};

class TemplateChannelGroup : public Template {
protected:
    void initWidgetPermissions(int power) override;
};

class TemplateChannelAdmin : public TemplateChannelGroup {
public:
    TemplateChannelAdmin();
    QString name() const override;

protected:
    void init() override;
};

class TemplateOperator : public TemplateChannelGroup {
public:
    TemplateOperator();
    QString name() const override;

protected:
    void init() override;
};

class TemplateVoice : public TemplateChannelGroup {
public:
    TemplateVoice();
    QString name() const override;

protected:
    void init() override;
};

class TemplateChannelGuest : public TemplateChannelGroup {
public:
    TemplateChannelGuest();
    QString name() const override;

protected:
    void init() override;
};
