#pragma once
// Shared pieces of the ban tests: a fresh settings file per case, the own
// needed permissions from a table, and the modal questions (the preset
// dialog, the overwrite question, the ask-again boxes, message boxes)
// answered from queues and recorded.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "admin/bandialog.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "serverview/seams/svpermissions.h"
#include "widgets/dialogprompts.h"

class TablePermissions : public SvPermissionsManager {
public:
    int getNeededPermission(const QString& name, bool* known = nullptr) const override {
        if (known != nullptr) *known = values.contains(name);
        return values.value(name, 0);
    }
    bool hasNeededPermissions() const override { return true; }
    QHash<QString, int> values;
};

class BanQuestions : public DialogPrompts {
public:
    BanQuestions() { DialogPrompts::setCurrent(this); }
    ~BanQuestions() override {
        if (&DialogPrompts::current() == this) DialogPrompts::setCurrent(nullptr);
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton defaultButton) const override {
        asked << QStringLiteral("question|%1|%2").arg(title, text);
        defaultButtons << defaultButton;
        return questionAnswers.isEmpty() ? QMessageBox::Cancel : questionAnswers.takeFirst();
    }
    void information(QWidget*, const QString& title, const QString& text) const override {
        asked << QStringLiteral("information|%1|%2").arg(title, text);
    }
    // Each dialog run is handed to the next answer, which fills it in and
    // returns the result; without one the dialog is rejected.
    int exec(QDialog* dialog) const override {
        asked << QStringLiteral("dialog|%1").arg(dialog->windowTitle());
        if (execAnswers.isEmpty()) return QDialog::Rejected;
        return execAnswers.takeFirst()(dialog);
    }
    mutable QStringList asked;
    mutable QList<QMessageBox::StandardButton> questionAnswers;
    // The default button each question was asked with, in order.
    mutable QList<QMessageBox::StandardButton> defaultButtons;
    mutable QList<std::function<int(QDialog*)>> execAnswers;
};

// Message boxes of the foundation (showMessageBox) recorded.
class BanMessages : public PromptSeam {
public:
    BanMessages() { foundationseams::setPrompts(this); }
    ~BanMessages() override { foundationseams::setPrompts(nullptr); }
    int showMessage(QWidget*, const Message& message) const override {
        texts << message.text;
        return -1;
    }
    mutable QStringList texts;
};

// A settings file of its own and the permissions of one connection.
class BanFixture {
public:
    static constexpr uint64 kHandler = 7;

    BanFixture() : m_dir(std::make_unique<QTemporaryDir>()) {
        SettingsDatabase::destroy();
        useConfigFolder(m_dir->path());
        SettingsDatabase::instance();
        BanDialogBase::setPermissionsLookupForTesting(
            [this](uint64 handler) -> SvPermissionsManager* {
                // A client dialog built without a view has handler 0.
                return handler == kHandler || handler == 0 ? &permissions : nullptr;
            });
    }
    ~BanFixture() {
        BanDialogBase::setPermissionsLookupForTesting({});
        SettingsDatabase::destroy();
    }
    SettingsDatabase* db() const { return SettingsDatabase::instance(); }
    void setMaxBanTime(int value) { permissions.values.insert(QStringLiteral("i_client_ban_max_bantime"), value); }

    TablePermissions permissions;
    BanQuestions questions;
    BanMessages messages;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
