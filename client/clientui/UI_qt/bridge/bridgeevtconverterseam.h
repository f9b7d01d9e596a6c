#pragma once
// The main window's bridge seam served by the real EvtConverter; start-up
// installs it in place of the stand-in.

#include "evtconverter.h"
#include "shell/seams/evtconverterseam.h"

class BridgeEvtConverterSeam : public EvtConverterSeam {
public:
    void create(const MainWindowLibraryCallbacks& c, const QString& logFolder) override
    {
        EvtConverter::create(c.onUserLoggingMessageEvent, c.onFileTransferStatusEvent,
                             c.onSoundDeviceListChangedEvent, c.onEditPlaybackVoiceDataEvent,
                             c.onEditPostProcessVoiceDataEvent, c.onEditMixedPlaybackVoiceDataEvent,
                             c.onCustom3dRolloffCalculationClientEvent, c.onCustom3dRolloffCalculationWaveEvent,
                             c.onEditCapturedVoiceDataEvent, logFolder);
    }
    void destroy() override { EvtConverter::destroy(); }
};
