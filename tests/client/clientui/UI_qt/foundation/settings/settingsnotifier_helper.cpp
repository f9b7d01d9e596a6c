// A second running copy of the settings store for the change-notice tests.
// Started with the configuration folder in VMX_CONFIG_DIR; prints
// "ready new=<0|1>" once the store is open, "changed <table>" for every
// tableChanged signal, and reads commands from standard input:
//   write <table> <key> <value>   setValue
//   quit                          exit
// With the argument "--leave-open" it ends without closing the store itself.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#include "foundation/settings/settingsdatabase.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    SettingsDatabase* db = SettingsDatabase::instance();
    QObject::connect(db, &SettingsDatabase::tableChanged, [&out](const QString& table) {
        out << "changed " << table << Qt::endl;
    });
    out << "ready new=" << (db->m_newDatabase ? 1 : 0) << " open=" << (db->database().isOpen() ? 1 : 0) << Qt::endl;

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit") {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 4 && words[0] == QLatin1String("write")) {
            const bool ok = db->setValue(words[1], words[2], words[3]);
            out << "written " << words[1] << ' ' << (ok ? 1 : 0) << Qt::endl;
        }
    });
    const int rc = app.exec();
    if (!app.arguments().contains(QStringLiteral("--leave-open"))) SettingsDatabase::destroy();
    return rc;
}
