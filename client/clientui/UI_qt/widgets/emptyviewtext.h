#pragma once
// The grey text an empty item view shows in its middle.

#include <QString>

class QAbstractItemView;

namespace emptyviewtext {
// Paints `text` over the view's viewport when the view has no model or no
// rows under the root; `wrap` breaks the text at word boundaries.
void paint(QAbstractItemView* view, const QString& text, bool wrap);
}  // namespace emptyviewtext
