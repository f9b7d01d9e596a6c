#pragma once
// The transfer classes find server tabs, the tray and the taskbar button
// through the one main window. Made without the application object or
// before the main window, the program was put together wrongly: that is
// logged as an assertion line at the caller's place, and the work goes on.

#include <QCoreApplication>
#include <QString>

#include "foundation/uilog.h"
#include "widgets/widgetseams.h"

namespace transferinvariants {

inline void checkApplicationAndMainWindow(const uilog::SourceLocation& where = uilog::SourceLocation::current()) {
    const unsigned line = static_cast<unsigned>(where.line());
    if (QCoreApplication::instance() == nullptr) uilog::assertionAt(QStringLiteral("vmxApp"), where.file_name(), line);
    if (widgetseams::shell().mainWindow() == nullptr) uilog::assertionAt(QStringLiteral("mw"), where.file_name(), line);
}

// The same checks under a path a class's failed checks are known by.
inline void checkApplicationAndMainWindowAt(const char* source, unsigned line) {
    if (QCoreApplication::instance() == nullptr) uilog::assertionAt(QStringLiteral("vmxApp"), source, line);
    if (widgetseams::shell().mainWindow() == nullptr) uilog::assertionAt(QStringLiteral("mw"), source, line);
}

}  // namespace transferinvariants
