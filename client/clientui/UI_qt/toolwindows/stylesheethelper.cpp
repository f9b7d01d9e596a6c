#include "toolwindows/stylesheethelper.h"

#include "foundation/bbcodetext.h"

#include <QCursor>
#include <QMetaObject>
#include <QToolTip>
#include <QWidget>

StyleSheetHelper* StyleSheetHelper::s_instance = nullptr;

namespace {
// The value is escaped: an object name holding "<" or "&" would otherwise be
// read as markup by the tool tip, and the name shown would not be the one a
// style sheet has to use.
QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td valign='middle'>") + label +
           QStringLiteral("</td><td valign='middle' style='white-space:nowrap'><strong>") + escapeHtml(value) +
           QStringLiteral("</strong></td></tr>");
}
}  // namespace

StyleSheetHelper::StyleSheetHelper(QWidget* widget, const QString& styleSheet, QObject* parent) : QObject(parent) {
    QWidget* target = widget;
    // Widgets named "qt_..." are the toolkit's inner parts (a scroll area's
    // viewport); a style sheet addresses their owner.
    if (target != nullptr && target->objectName().startsWith(QLatin1String("qt_"))) target = target->parentWidget();
    m_target = target;
    s_instance = this;
    if (widget != nullptr) connect(widget, &QObject::destroyed, this, &StyleSheetHelper::onWidgetDestroyed);
    if (m_target == nullptr) return;
    m_previousStyleSheet = m_target->styleSheet();
    m_target->setStyleSheet(styleSheet);
    m_description = describe(m_target);
    QToolTip::showText(QCursor::pos(), m_description, m_target);
}

QString StyleSheetHelper::describe(const QWidget* target) {
    const QMetaObject* meta = target->metaObject();
    QString table = QStringLiteral("<table>");
    if (meta->superClass() != nullptr)
        table += row(tr("SuperClass: "), QString::fromLatin1(meta->superClass()->className()));
    table += row(tr("ParentClass: "), QString::fromLatin1(meta->className()));
    table += row(tr("ClassName: "), QString::fromLatin1(target->window()->metaObject()->className()));
    const QString name = target->objectName();
    table += row(tr("ObjectName: "), name.isEmpty() ? QStringLiteral("no ObjectName") : name);
    return table + QStringLiteral("</table>");
}

StyleSheetHelper::~StyleSheetHelper() {
    if (m_target != nullptr) {
        m_target->setStyleSheet(m_previousStyleSheet);
        m_target = nullptr;
        QToolTip::showText(QCursor::pos(), QString());
    }
    if (s_instance == this) s_instance = nullptr;
}

void StyleSheetHelper::destroy() {
    if (s_instance != nullptr) s_instance->deleteLater();
}

void StyleSheetHelper::onWidgetDestroyed() {
    m_target = nullptr;
    deleteLater();
}
