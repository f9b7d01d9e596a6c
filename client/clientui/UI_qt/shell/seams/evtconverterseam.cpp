#include "evtconverterseam.h"

#include "foundation/uilog.h"

#include <QCoreApplication>
#include <QDir>

unsigned int StandInEvtConverter::logTypes(const MainWindowLibraryCallbacks& callbacks) {
    return callbacks.onUserLoggingMessageEvent != nullptr ? (LogType_FILE | LogType_USERLOGGING) : LogType_FILE;
}

void StandInEvtConverter::create(const MainWindowLibraryCallbacks& callbacks, const QString& logFolder) {
    m_events = EventCallbackTable{};
    m_extra = ExtraEventCallbackTable{};
    m_events.onUserLoggingMessageEvent = callbacks.onUserLoggingMessageEvent;
    m_extra.onFileTransferStatusEvent = callbacks.onFileTransferStatusEvent;
    m_events.onSoundDeviceListChangedEvent = callbacks.onSoundDeviceListChangedEvent;
    m_events.onEditPlaybackVoiceDataEvent = callbacks.onEditPlaybackVoiceDataEvent;
    m_events.onEditPostProcessVoiceDataEvent = callbacks.onEditPostProcessVoiceDataEvent;
    m_events.onEditMixedPlaybackVoiceDataEvent = callbacks.onEditMixedPlaybackVoiceDataEvent;
    m_events.onCustom3dRolloffCalculationClientEvent = callbacks.onCustom3dRolloffCalculationClientEvent;
    m_events.onCustom3dRolloffCalculationWaveEvent = callbacks.onCustom3dRolloffCalculationWaveEvent;
    m_events.onEditCapturedVoiceDataEvent = callbacks.onEditCapturedVoiceDataEvent;

    const QByteArray folder = QDir::toNativeSeparators(logFolder).toUtf8();
    QString resources = QCoreApplication::applicationDirPath();
    if (!resources.endsWith(QLatin1Char('/'))) resources += QLatin1Char('/');
    const QByteArray resourcesUtf8 = resources.toUtf8();
    m_initResult = vmxclient_initClientLib(&m_events, &m_extra, logTypes(callbacks), folder.constData(),
                                           resourcesUtf8.constData());
    m_initialised = m_initResult == ERROR_ok;
    if (!m_initialised) uilog::error(QStringLiteral("Failed to initialize client library: %1").arg(m_initResult));
}

void StandInEvtConverter::destroy() {
    if (!m_initialised) return;
    vmxclient_destroyClientLib();
    m_initialised = false;
}
