#pragma once
// The Whisper page: who may whisper to the user and how received whispers
// are shown. The values belong to the received-whispers service; the page
// shows them, hands new ones over on apply and lets the service store them.

#include "ui_whispersetup.h"
#include "widgets/abstractoptionspage.h"

class QButtonGroup;
class WhisperSeam;

class WhisperSetup : public AbstractOptionsPage, public Ui::WhisperSetup {
    Q_OBJECT

public:
    // A null service takes the process's installed one.
    explicit WhisperSetup(QWidget* parent = nullptr, WhisperSeam* service = nullptr);
    ~WhisperSetup() override;

    QButtonGroup* allowGroup() const { return m_group; }

public slots:
    void apply() override;
    void restore() override;
    void onCheckChanges();
    void on_whisperListsButton_clicked();
    void onAllowWhisperModeChanged(int newMode, int oldMode);

private:
    void checkMode(int mode);

    QButtonGroup* m_group;
    WhisperSeam* m_service;
    int m_observer = 0;
};
