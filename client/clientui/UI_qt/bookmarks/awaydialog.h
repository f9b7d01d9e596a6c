#pragma once
// The modal dialog in which the user types an away message, picks a stored
// away preset, or saves the typed message as a new or replaced preset.

#include <QDialog>
#include <QList>

#include <memory>

#include "awaypresetstore.h"

namespace Ui {
class awayDialog;
}

class AwayDialog : public QDialog {
    Q_OBJECT

public:
    explicit AwayDialog(QWidget* parent);
    ~AwayDialog() override;

    QString awayMessage() const;

public slots:
    void onPresetActivated(int index);
    void onSavePreset(const QString& name);
    void onSavePreset() { onSavePreset(QString()); }

private:
    QList<AwayPresetStore::Preset> m_presets;
    std::unique_ptr<Ui::awayDialog> m_ui;
};
