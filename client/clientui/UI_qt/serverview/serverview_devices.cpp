// Capture and playback devices and profiles of the view.

#include "serverview.h"

void ServerView::onPlaybackShutdownComplete() {}
bool ServerView::isPlaybackDeviceOpen() const { return false; }
