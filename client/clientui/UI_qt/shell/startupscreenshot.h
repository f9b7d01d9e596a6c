#pragma once
// For the demo and the end-to-end test: when VMX_SCREENSHOT names a file,
// the screen holding the main window is saved there as PNG once the window
// is up, and the path is printed on standard output.
class QWidget;

void scheduleStartupScreenshot(QWidget* window);
