#pragma once
// Base of the program's separate windows and dialogs: keeps the window's
// geometry across restarts (settings group "Global", key = object name +
// "Geometry"), cascades windows of one kind, keeps restored windows on the
// screen, centres new ones over the main window, and follows the main
// window into the tray and back.

#include <QWidget>

#include <utility>

class QMargins;
class QScreen;

class ImprovedWidget : public QWidget {
    Q_OBJECT

public:
    explicit ImprovedWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~ImprovedWidget() override;

    // Places the window; true when a stored geometry was applied. Derived
    // windows call it once at the end of their constructor; the placement
    // is made again at the first show, at the size the window is shown with.
    bool restoreGeometry();
    // Writes the geometry, if the window was ever shown.
    void saveGeometry();
    // Moves the widget back into the available area of its screen.
    static void ensureOnScreen(QWidget* widget);
    // Moves the widget as little as needed for its frame (its geometry
    // grown by the margins) to lie inside the screen's available area.
    static void keepFrameOnScreen(QWidget* widget, const QScreen* screen, const QMargins& frameMargins);

    // The parent the program's separate windows take: the main window (null
    // before it exists). A window without one opens below a main window
    // that stays on top and cannot be raised above it.
    static QWidget* programWindow();
    // Their window flags with it: a window of the dialog kind, as the X11
    // window system knows only those as belonging to another window
    // (WM_TRANSIENT_FOR), which a window manager then keeps above it; with
    // the buttons of an ordinary window.
    static constexpr Qt::WindowFlags kProgramWindowFlags =
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
        Qt::WindowCloseButtonHint;

    // The settings key of a window's geometry.
    static QString geometryKey(const QString& objectName);
    static QString settingsGroup();

public slots:
    void onImprovedHide();
    void onImprovedShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // How restoreGeometry placed the window; done again at its first show.
    enum class Placement { None, Centred, Restored };
    void centreOverMainWindow();

    Placement m_placement = Placement::None;
    std::pair<QPoint, QPoint> m_placedAt;  // pos() and geometry().topLeft() when placed
    bool m_hiddenToTray = false;
    bool m_wasShown = false;
};
