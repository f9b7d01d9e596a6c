#pragma once
// The later subsystems' services the options pages use, taken from the
// process's seam set; a field still empty answers with its stand-in, so a
// page built before (or without) the main window works the same.

class NotificationsSeam;
class WhisperSeam;

namespace optionsservices {
WhisperSeam& whispers();
NotificationsSeam& notifications();
}  // namespace optionsservices
