#include "treelog.h"

#include "foundation/uilog.h"

namespace treelog {
void model(int level, const QString& text) { uilog::write(level, text, QStringLiteral("TreeModel")); }
void ui(int level, const QString& text) { uilog::write(level, text, QStringLiteral("ClientUI")); }
void assertion(const char* /*source*/, const QString& condition, const std::source_location& where) {
    uilog::assertion(condition, where);
}
}  // namespace treelog
