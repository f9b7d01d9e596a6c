#include "whispersetup.h"

#include <QButtonGroup>
#include <QPointer>

#include "foundation/iconmanager.h"
#include "optionsservices.h"
#include "shell/seams/mainwindowseams.h"

WhisperSetup::WhisperSetup(QWidget* parent, WhisperSeam* service)
    : AbstractOptionsPage(tr("Whisper"), IconManager::getIcon(QStringLiteral("32x32_whisperlists.png")), parent),
      m_group(new QButtonGroup(this)),
      m_service(service ? service : &optionsservices::whispers()) {
    setObjectName(QStringLiteral("WhisperSetup"));
    setupUi(this);
    setDescription(tr("Configure Whispering"));
    m_group->addButton(allowRadioButton3, 0);
    m_group->addButton(allowRadioButton4, 1);
    m_group->addButton(allowRadioButton2, 2);
    connect(m_group, &QButtonGroup::idClicked, this, &WhisperSetup::onCheckChanges);
    connect(playNotifyCheckBox, &QCheckBox::clicked, this, &WhisperSetup::onCheckChanges);
    connect(autoShowHistoryCheckBox, &QCheckBox::clicked, this, &WhisperSetup::onCheckChanges);
    connect(removeHistoryClientsSpinBox, &QSpinBox::valueChanged, this, &WhisperSetup::onCheckChanges);
    // The service outlives the page; the page may go first, so the call
    // checks that it is still there.
    QPointer<WhisperSetup> self(this);
    m_observer = m_service->addModeChangedObserver([self](int newMode, int oldMode) {
        if (self) self->onAllowWhisperModeChanged(newMode, oldMode);
    });
    restore();
}

WhisperSetup::~WhisperSetup() {
    m_service->removeModeChangedObserver(m_observer);
}

void WhisperSetup::checkMode(int mode) {
    QAbstractButton* button = m_group->button(mode);
    if (button) {
        button->setChecked(true);
        return;
    }
    // No button for the mode: none stays checked (an exclusive group keeps
    // one checked unless it is opened for a moment).
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons()) b->setChecked(false);
    m_group->setExclusive(true);
}

void WhisperSetup::restore() {
    checkMode(m_service->allowWhisperMode());
    playNotifyCheckBox->setChecked(m_service->playNotifySound());
    autoShowHistoryCheckBox->setChecked(m_service->autoShowHistory());
    removeHistoryClientsSpinBox->setValue(m_service->removeHistoryClientDelay());
    onCheckChanges();
}

void WhisperSetup::onCheckChanges() {
    const bool differs = m_group->checkedId() != m_service->allowWhisperMode() ||
                         playNotifyCheckBox->isChecked() != m_service->playNotifySound() ||
                         autoShowHistoryCheckBox->isChecked() != m_service->autoShowHistory() ||
                         removeHistoryClientsSpinBox->value() != m_service->removeHistoryClientDelay();
    setChanged(differs);
}

void WhisperSetup::apply() {
    // With no button checked (a stored mode the page has no button for) the
    // group answers -1, which the service takes like any mode it does not
    // know, as it took the stored one.
    m_service->setAllowWhisperMode(m_group->checkedId());
    m_service->setPlayNotifySound(playNotifyCheckBox->isChecked());
    m_service->setAutoShowHistory(autoShowHistoryCheckBox->isChecked());
    m_service->setRemoveHistoryClientDelay(removeHistoryClientsSpinBox->value());
    m_service->saveSettings();
    onCheckChanges();
}

void WhisperSetup::on_whisperListsButton_clicked() {
    m_service->showWhisperDialog();
}

void WhisperSetup::onAllowWhisperModeChanged(int, int) {
    checkMode(m_service->allowWhisperMode());
}
