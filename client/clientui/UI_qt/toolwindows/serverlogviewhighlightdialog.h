#pragma once
// The two dialogs both log windows share: the keyword highlight rules and the
// exclude terms of one log, kept in that log's settings group as "Highlight"
// and "FilterExclude". Only OK writes the settings.

#include <QColor>
#include <QDialog>

#include "toolwindows/logtypesetter.h"

class QComboBox;
class QListWidgetItem;

namespace Ui {
class ServerLogViewHighlightDialog;
class ServerLogViewFilterDialog;
}  // namespace Ui

class ServerLogViewHighlightDialog : public QDialog, public LogTypeSetter {
    Q_OBJECT

public:
    ServerLogViewHighlightDialog(int logType, QWidget* parent);
    ~ServerLogViewHighlightDialog() override;

    // Replaces the list with the stored rules (the four default rules when
    // none are stored).
    void reload();

    Ui::ServerLogViewHighlightDialog* form() const { return m_ui; }

public slots:
    void accept() override;
    void onListItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void foregroundColorChanged(int index);
    void backgroundColorChanged(int index);
    void on_addButton_clicked();
    void on_removeButton_clicked();
    void on_moveUpButton_clicked();
    void on_moveDownButton_clicked();
    void on_foregroundColorSelectButton_clicked();
    void on_backgroundColorSelectButton_clicked();

private:
    void connectList(bool on);
    QListWidgetItem* addRule(const QString& keyword, const QColor& foreground, const QColor& background,
                             bool brushes);
    // Stores the boxes' colours as the item's data and shows them.
    void storeColours(QListWidgetItem* item);
    static void selectColour(QComboBox* box, const QColor& colour);
    static QColor currentColour(const QComboBox* box);
    QColor pickColour(const QString& title);

    Ui::ServerLogViewHighlightDialog* m_ui;
};

class ServerLogViewFilterDialog : public QDialog, public LogTypeSetter {
    Q_OBJECT

public:
    ServerLogViewFilterDialog(int logType, QWidget* parent);
    ~ServerLogViewFilterDialog() override;

    void reload();
    Ui::ServerLogViewFilterDialog* form() const { return m_ui; }

public slots:
    void accept() override;
    void on_addButton_clicked();
    void on_removeButton_clicked();

private:
    Ui::ServerLogViewFilterDialog* m_ui;
};
