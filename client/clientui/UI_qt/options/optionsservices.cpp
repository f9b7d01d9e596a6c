#include "optionsservices.h"

#include "shell/seams/mainwindowseams.h"

namespace optionsservices {

// Looked up anew on each call, so a seam installed later takes over from the next call.
WhisperSeam& whispers() {
    static WhisperSeam standIn;
    WhisperSeam* s = MainWindowSeams::current().whispers.get();
    return s ? *s : standIn;
}

NotificationsSeam& notifications() {
    static NotificationsSeam standIn;
    NotificationsSeam* s = MainWindowSeams::current().notifications.get();
    return s ? *s : standIn;
}

}  // namespace optionsservices
