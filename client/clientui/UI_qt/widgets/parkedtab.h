#pragma once
// One chat tab kept outside the chat tab widget while another server
// connection is shown.

#include <QPointer>
#include <QWidget>

struct ParkedTab {
    // Position in the strip when it was parked; -1 for a tab parked as it
    // was being inserted (appended when restored).
    int index = -1;
    // The page; not owned. Reads as null once the page has been deleted.
    QPointer<QWidget> page;
    bool hasCloseButton = false;
    bool wasCurrent = false;
};
