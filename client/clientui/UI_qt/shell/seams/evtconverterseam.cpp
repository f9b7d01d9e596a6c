#include "evtconverterseam.h"

#include "foundation/configlocation.h"
#include "foundation/uilog.h"

#include <QCoreApplication>
#include <QDir>

namespace {
// The stand-in whose library is up; start and shutdown run on the UI thread.
StandInEvtConverter* g_runningStandIn = nullptr;

void shutDownStandInAtExit() {
    if (g_runningStandIn != nullptr) g_runningStandIn->shutDown();
}
}  // namespace

void EvtConverterSeam::start(const MainWindowLibraryCallbacks& callbacks, const QString& logFolder) {
    if (m_started) return;
    m_started = true;
    create(callbacks, logFolder);
}

void EvtConverterSeam::shutDown() {
    if (!m_started) return;
    m_started = false;
    destroy();
}

StandInEvtConverter::~StandInEvtConverter() {
    shutDown();
    if (g_runningStandIn == this) g_runningStandIn = nullptr;
}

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
    // The library loads its sound backends from "soundbackends/" in there.
    const QByteArray resourcesUtf8 = ConfigLocation::programFilesPath(ConfigLocation::ProgramFiles::Library).toUtf8();
    m_initResult = vmxclient_initClientLib(&m_events, &m_extra, logTypes(callbacks), folder.constData(),
                                           resourcesUtf8.constData());
    m_initialised = m_initResult == ERROR_ok;
    if (!m_initialised) {
        uilog::error(QStringLiteral("Failed to initialize client library: %1").arg(m_initResult));
        return;
    }
    // Static destruction would be too late: the library's own statics may
    // be gone by then. Qt runs (and forgets) its post routines as the
    // application object goes, so each start registers again.
    g_runningStandIn = this;
    qAddPostRoutine(&shutDownStandInAtExit);
}

void StandInEvtConverter::destroy() {
    if (g_runningStandIn == this) g_runningStandIn = nullptr;
    if (!m_initialised) return;
    vmxclient_destroyClientLib();
    m_initialised = false;
}
