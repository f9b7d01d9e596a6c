#pragma once
// Starts the separate update program and says whether that worked. The
// program gets its arguments as a list, never through a shell, so no text
// of an update answer can change what runs.

#include <QObject>
#include <QString>
#include <QStringList>

class UpdateStarter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void start(const QString& program, const QStringList& arguments) = 0;

signals:
    void succeeded();
    void failed();
};

class UpdateStarterLinux : public UpdateStarter {
    Q_OBJECT

public:
    explicit UpdateStarterLinux(QObject* parent);
    // Emits failed() for a missing or non-executable program; otherwise
    // starts it detached in the application folder.
    void start(const QString& program, const QStringList& arguments) override;
};
