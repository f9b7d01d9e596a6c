/*
 * Looks up a named action parameter, but only for types within the catalogue's range.
 */
#include "action.h"

#include "foundation/uilog.h"

QVariant Action::getValue(const QString& name) const {
    if (m_type < kMinType || m_type > kMaxType) {
        uilog::write(1, QStringLiteral("Invalid type in Action getValue: %1").arg(m_type), QString());
        return {};
    }
    return m_values.value(name);
}
