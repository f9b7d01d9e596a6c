#pragma once
// Page 5 of the setup wizard: the voice of the notification sounds, female
// (pack "default") or male ("default_male"), with a button per voice for
// each of five example events. The examples play on a connection of the
// page's own that never connects, made at the first click and opened on
// the default playback profile's device; the page releases it when it goes.
// A click on a voice stores the pack at once. UI thread.

#include <QString>
#include <QWizardPage>

#include <vmxclient/vmxclient_types.h>

#include "ui_soundpackpage.h"

class SoundPackPage : public QWizardPage, public Ui_SoundPackPage {
    Q_OBJECT

public:
    explicit SoundPackPage(QWidget* parent = nullptr);
    ~SoundPackPage() override;

    void initializePage() override;
    void showCurrentSoundPack();

    // The example file of a test button's number (1 to 5); empty for any other.
    static QString exampleFile(int number);
    uint64 testHandlerId() const { return m_testHandlerId; }

public slots:
    void onSoundPackChanged();
    void onTestSoundButtonClicked();

private:
    uint64 m_testHandlerId = 0;
};
