#include "hotkeys/setup/recorderlabel.h"

#include <QPointer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "widgets/dialogprompts.h"
#include "foundation/bbcodetext.h"
#include "foundation/uilog.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "input/inputmanager.h"
#include "hotkeys/setup/hotkeyenvironment.h"

namespace {

// At ERROR: the keys come from the input devices, and the main window or the
// key bindings manager can be gone when a recorder closes.
void assertionFailed(const char* what, const std::source_location& where = std::source_location::current()) {
    uilog::assertionAt(QLatin1String(what), "client/clientui/UI_qt/setup/hotkeydialog", where.line());
}

RecorderLabel::EscapeTimerStarter& escapeStarter() {
    static RecorderLabel::EscapeTimerStarter starter;
    return starter;
}
}  // namespace

RecorderLabel::RecorderLabel(QWidget* parent, KeyBindingsManager* keyBindingsManager,
                             const QStringList& excludedEventIds, const QString& mode)
    : QLabel(QStringLiteral("Press hotkey combination"), parent,
             Qt::Dialog | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_keyBindingsManager(keyBindingsManager),
      m_excludedEventIds(excludedEventIds),
      m_mode(mode) {
    setObjectName(QStringLiteral("RecorderLabel"));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Device names come from the hardware: never rich text.
    setTextFormat(Qt::PlainText);

    QPalette pal = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setBrush(group, QPalette::Window, QBrush(Qt::darkGray, Qt::SolidPattern));
    setPalette(pal);
    setAutoFillBackground(true);

    // A lock key that is part of the combination toggles its lock; the
    // backend puts the saved state back when such a key is released.
    InputManager::saveLockedKeyStates();

    if (keyBindingsManager) {
        connect(keyBindingsManager, &KeyBindingsManager::doneCapturingCombo, this,
                &RecorderLabel::onDoneCapturingCombo);
        connect(keyBindingsManager, &KeyBindingsManager::newKeysForComboCaptured, this,
                &RecorderLabel::onNewKeysForComboCaptured);
    }
}

QRect RecorderLabel::geometryAround(const QPoint& centre) {
    return QRect(centre.x() - 150, centre.y() - 75, 300, 150);
}

QPoint RecorderLabel::centreOf(const QWidget* parent) {
    if (parent) {
        // The recorder is a window of its own: a page inside a dialog is
        // centred on in desktop coordinates.
        const QPoint pos = parent->isWindow() ? parent->pos() : parent->mapToGlobal(QPoint(0, 0));
        const QSize frame = parent->isWindow() ? parent->frameSize() : parent->size();
        return QPoint(pos.x() + frame.width() / 2, pos.y() + frame.height() / 2);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QPoint(150, 75);
    const QRect area = screen->availableGeometry();
    return QPoint(area.left() + (area.right() - area.left() + 1) / 2,
                  area.top() + (area.bottom() - area.top() + 1) / 2);
}

RecorderLabel* RecorderLabel::showRecorder(QWidget* parent, const QStringList& excludedEventIds, bool keyDown) {
    if (!hotkeyenv::mainWindow()) return nullptr;
    KeyBindingsManager* manager = hotkeyenv::keyBindingsManager();
    auto* recorder = new RecorderLabel(parent, manager, excludedEventIds,
                                       keyDown ? QStringLiteral("Down") : QStringLiteral("Up"));
    recorder->setText(QCoreApplication::translate("HotkeyDialog", "Press hotkey combination.\n(ESC to cancel)"));
    recorder->setGeometry(geometryAround(centreOf(parent)));
    recorder->show();
    recorder->raise();
    recorder->activateWindow();
    // Without a backend ("-nohotkeys", no X11) nothing is ever captured:
    // the window waits for Escape.
    if (manager) manager->startCapturing();
    return recorder;
}

void RecorderLabel::setEscapeTimerStarter(EscapeTimerStarter starter) {
    escapeStarter() = std::move(starter);
}

void RecorderLabel::onNewKeysForComboCaptured(const QStringList& keys, const QStringList& keyNames,
                                              const QStringList& deviceNames, const QString& devicePath) {
    if (keys.size() != keyNames.size() || keys.isEmpty())
        assertionFailed("keys.size() == keyNames.size() && !keys.isEmpty()");
    m_devicePath = devicePath;
    for (int i = 0; i < keyNames.size(); ++i) {
        if (!m_comboText.isEmpty()) m_comboText += QStringLiteral(" + ");
        m_comboText += keyNames.at(i) + QStringLiteral(" (") + deviceNames.value(i) + QLatin1Char(')');
        m_keyNames.append(keyNames.at(i).toUpper());
    }
    setText(m_comboText);
    m_keys.append(keys);
}

void RecorderLabel::onDoneCapturingCombo() {
    // A second report after the first (queued before capturing stopped)
    // must not emit twice.
    if (m_finished) return;
    m_finished = true;
    close();

    QString pageProfile;
    bool usePage = false;
    if (!hotkeyenv::mainWindow())
        assertionFailed("mainWindow");
    else
        usePage = hotkeyenv::hotkeysPageProfile(&pageProfile);

    const QStringList profiles = usePage ? QStringList{pageProfile} : HotkeyProfileNames::names();
    HotkeySet set;
    for (const QString& name : profiles) set.loadProfile(name);

    const QString overlap = HotkeySet::findOverlap(&set, m_keyNames, m_keys, m_excludedEventIds, m_mode);
    if (!overlap.isEmpty()) {
        const QString title = QCoreApplication::translate("RecorderLabel", "Overlapping detected");
        const QString text =
            QCoreApplication::translate("RecorderLabel",
                                        "Warning, your key combination <strong>\"%1\"</strong> overlaps with an<br>"
                                        "existing Key-Binding or is already bound!<br><br>Do you want to proceed?")
                .arg(escapeHtml(overlap));
        QPointer<RecorderLabel> self(this);
        const QMessageBox::StandardButton answer = DialogPrompts::current().ask(
            nullptr, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, {QMessageBox::Warning});
        // The recorder may go while the question runs (its window closed):
        // nothing is left to report the keys from.
        if (self.isNull() || answer != QMessageBox::Ok) return;
    }
    emit doneRecording(m_keys, m_keyNames, m_comboText, m_devicePath);
}

void RecorderLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QLabel::keyPressEvent(event);
        return;
    }
    if (escapeStarter())
        escapeStarter()(this);
    else
        QTimer::singleShot(kEscapeCloseMs, this, &QWidget::close);
    event->accept();
}

RecorderLabel::~RecorderLabel() { releaseLockStates(); }

void RecorderLabel::releaseLockStates() {
    if (m_lockStatesReleased) return;
    m_lockStatesReleased = true;
    // Kept after the recording, the saved states undid the next Caps, Num
    // or Scroll Lock press anywhere on the desktop 20 ms later, however long
    // after the recording it came. Only a lock key still held now keeps its
    // state: its release puts its lock back as during the recording.
    InputManager::releaseLockedKeyStates();
}

void RecorderLabel::closeEvent(QCloseEvent* event) {
    if (!m_keyBindingsManager)
        assertionFailed("m_keyBindingsManager");
    else
        m_keyBindingsManager->stopCapturing();
    releaseLockStates();
    QLabel::closeEvent(event);
}
