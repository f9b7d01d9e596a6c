#pragma once
// Asks whether to update now; the change log of the offered build can be
// read from here.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class UpdateDialog;
}

class UpdateDialog : public QDialog {
    Q_OBJECT

public:
    UpdateDialog(const QString& build, const QString& version, QWidget* parent);
    ~UpdateDialog() override;

    // The headline for a version text: the text comes from the network and
    // is shown as text inside the bold span.
    static QString headline(const QString& version);

public slots:
    void onChangelog();

private:
    std::unique_ptr<Ui::UpdateDialog> m_ui;
    QString m_build;
};
