#pragma once
// The "Design" options page: the widget style, the style sheet (".qss"
// files of the "styles" folders), the icon pack (folders under "gfx"), the
// main window's transparency, how the channel trees open and what they
// show, the tray behaviour and animated pictures. Applying switches the
// style and reloads the style sheets at once, rebuilds every open channel
// tree and passes the switches to the window, the tray icon and the tabs;
// a new icon pack and going back to the system's style wait for a restart.
// The opacity slider previews on the main window as it moves. UI thread.

#include <QPointer>
#include <QString>
#include <QStringList>

#include "ui_guisetupdialog.h"
#include "widgets/abstractoptionspage.h"

class MainWindow;
class QButtonGroup;
class QShowEvent;
class ServerViewManager;
class TrayIcon;

class GUISetupDialog : public AbstractOptionsPage, public Ui::guiSetupDialog {
    Q_OBJECT

public:
    // Opacity in percent: below this the window could no longer be found.
    static constexpr int kMinimumOpacity = 20;
    static constexpr int kMaximumOpacity = 100;

    GUISetupDialog(QWidget* parent, ServerViewManager* serverViewManager, MainWindow* mainWindow, TrayIcon* trayIcon);

    QButtonGroup* expandGroup() const { return m_expandGroup; }

    // The stored "QtStyle" as a row of the style list: a style name (any
    // case), or an index into the toolkit's list as older settings store
    // it; 0 (System default) for -1 and anything not offered.
    int storedStyleRow() const;
    // "WindowOpacity" within 20..100; 100 when it is no number.
    static int storedOpacity();

public slots:
    void apply() override;
    void restore() override;
    void onCheckChanges();
    void on_opacitySlider_valueChanged(int value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillStyleSheets();
    void fillIconPacks();

    QPointer<ServerViewManager> m_serverViewManager;
    QPointer<MainWindow> m_mainWindow;
    QPointer<TrayIcon> m_trayIcon;
    QButtonGroup* m_expandGroup = nullptr;
    QStringList m_styles;
};
