#pragma once
// For style-sheet authors, bound to a hotkey: marks the widget under the
// cursor with a given style sheet and shows the class and object names a
// style sheet can address it by. Deactivating gives the widget its own
// style sheet back.

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

class StyleSheetHelper : public QObject {
    Q_OBJECT

public:
    StyleSheetHelper(QWidget* widget, const QString& styleSheet, QObject* parent);
    ~StyleSheetHelper() override;

    static bool isActive() { return s_instance != nullptr; }
    static void destroy();
    static StyleSheetHelper* instance() { return s_instance; }

    QWidget* target() const { return m_target; }
    // The table shown in the tool tip.
    QString description() const { return m_description; }
    static QString describe(const QWidget* target);

public slots:
    void onWidgetDestroyed();

private:
    static StyleSheetHelper* s_instance;
    QPointer<QWidget> m_target;
    QString m_previousStyleSheet;
    QString m_description;
};
