#pragma once
// Builds the options window for the main window: every page in the list's
// order, each with the services it works on, and the connections of the
// pages' signals to the window's services. What the main window's
// options seam answers in the program (program/install_options.cpp).

#include "shell/seams/mainwindowseams.h"

class MainWindow;
class OptionsDialog;

class OptionsDialogBuilder : public OptionsSeam {
public:
    QDialog* createOptionsDialog(QWidget* window, QWidget** hotkeysPage) override;
    void showPage(QDialog* dialog, const QString& objectName) override;

    // The dialog with its pages added and set up, not yet shown.
    static OptionsDialog* build(MainWindow* window, QWidget** hotkeysPage = nullptr);
    // The message dialog's "Setup": the window's options (opened when
    // needed) at these sound profiles; empty names leave a page alone.
    static void selectSoundProfiles(MainWindow* window, const QString& playback, const QString& capture);
};
