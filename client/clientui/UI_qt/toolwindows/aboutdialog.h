#pragma once
// The about box: application name, library version, Qt version, support
// link, the logo linking to the web site and the legal notices.

#include <QDialog>

#include <memory>

namespace Ui {
class AboutDialog;
}

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    static void showAboutDialog(QWidget* parent);
    static AboutDialog* instance() { return s_instance; }
    ~AboutDialog() override;

    Ui::AboutDialog* form() const { return m_ui.get(); }

public slots:
    void onCopyVersion();

private:
    explicit AboutDialog(QWidget* parent);

    static AboutDialog* s_instance;
    std::unique_ptr<Ui::AboutDialog> m_ui;
};
