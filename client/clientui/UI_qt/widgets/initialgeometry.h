#pragma once
// The size and place a top-level window opens at. The size it asks for (its
// form's) is kept when it fits the screen, but never below what its layout
// needs, so no text or border is cut; the window then lies wholly inside
// the screen's available area, so that a tall window opened low on the
// screen does not run off its bottom. UI thread only.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace initialgeometry {

// What the computation is given: the window's size hint, the size it asks
// for (invalid: the hint), the available area of its screen, the frame the
// window manager adds on each side, the outer rectangle of the window it
// belongs to (invalid: none) and its own outer top-left when it was placed
// already (null: not placed).
struct Request {
    QSize hint;
    QSize wanted;
    QRect available;
    QMargins frame;
    QRect over;
    QPoint placedAt;
    bool placed = false;
};

// The window's rectangle without its frame: the wanted size, cut to the
// available area, grown to the hint (which wins where it does not fit);
// centred over the window it belongs to or else on the available area
// unless placed already, then moved inside the available area (to its
// top-left edge when it is larger than the area).
QRect compute(const Request& request);

// The width a title bar needs to show the window's title whole: the text in
// the title font plus room for the window icon and three buttons.
int titleWidth(const QWidget* window);

// Sizes and places a window that is not shown yet by compute(): `wanted` is
// the size it asks for (invalid: its size hint); with `fitTitle` the width
// also fits its title. A window moved already (restored geometry) keeps its
// place as far as the screen allows.
void apply(QWidget* window, QSize wanted = QSize(), bool fitTitle = false);

}  // namespace initialgeometry
