#pragma once
// What the tool-window tests share: a configuration folder and a
// program folder of their own, prompts answered from a queue and recorded,
// and a stand-in update program that writes its arguments one per line.

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/dialogprompts.h"

class RecordingPrompts : public DialogPrompts {
public:
    RecordingPrompts() { DialogPrompts::setCurrent(this); }
    ~RecordingPrompts() override { DialogPrompts::setCurrent(nullptr); }

    void warning(QWidget* parent, const QString& title, const QString& text) const override {
        warnings << QStringList{title, text};
        if (onBox) onBox(parent);
    }
    void information(QWidget* parent, const QString& title, const QString& text) const override {
        informations << QStringList{title, text};
        if (onBox) onBox(parent);
    }
    int exec(QDialog* dialog) const override {
        ++execCount;
        if (onExec) return onExec(dialog);
        return QDialog::Rejected;
    }

    std::function<int(QDialog*)> onExec;
    // Runs while a warning or information box is "open" (a window closed
    // meanwhile).
    std::function<void(QWidget*)> onBox;
    mutable QList<QStringList> warnings;
    mutable QList<QStringList> informations;
    mutable int execCount = 0;
};

// A configuration folder and a program folder, both temporary.
class ToolWindowsFolders {
public:
    ToolWindowsFolders() {
        QDir().mkpath(programDir());
        ConfigLocation::Inputs in;
        const QString config = m_root.path() + QStringLiteral("/config/");
        const QString program = programDir();
        QDir().mkpath(config);
        in.environmentValue = [config] { return config; };
        in.applicationDir = [program] { return program; };
        ConfigLocation::setInputsForTesting(in);
        SettingsDatabase::instance();
    }
    ~ToolWindowsFolders() {
        SettingsDatabase::destroy();
        ConfigLocation::resetForTesting();
    }

    QString programDir() const { return m_root.path() + QStringLiteral("/program/"); }
    QString configDir() const { return m_root.path() + QStringLiteral("/config/"); }
    void writeProgramFile(const QString& name, const QByteArray& bytes) const {
        QFile f(programDir() + name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    // The stand-in update program: its arguments, one per line, go to
    // "arguments.txt" beside it.
    QString installUpdateProgram() const {
        const QString path = programDir() + QStringLiteral("vmxclient-update");
        writeProgramFile(QStringLiteral("vmxclient-update"),
                         "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/arguments.tmp\"\n"
                         "mv \"$(dirname \"$0\")/arguments.tmp\" \"$(dirname \"$0\")/arguments.txt\"\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList updateProgramArguments() const {
        QFile f(programDir() + QStringLiteral("arguments.txt"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QString text = QString::fromUtf8(f.readAll());
        if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        return text.split(QLatin1Char('\n'));
    }
    bool updateProgramRan() const { return QFile::exists(programDir() + QStringLiteral("arguments.txt")); }

private:
    QTemporaryDir m_root;
};
