#include "action.h"

#include "foundation/uilog.h"

QVariant Action::getValue(const QString& name) const {
    if (m_type < kMinType || m_type > kMaxType) {
        uilog::error(QStringLiteral("Invalid action type %1").arg(m_type));
        return {};
    }
    return m_values.value(name);
}
