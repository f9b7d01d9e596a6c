/*
 * Holds the one shared manager, which current() creates on demand and install() replaces.
 */
#include "filetransferseams.h"

namespace {
std::shared_ptr<TransferManagerSeam>& installed() {
    static std::shared_ptr<TransferManagerSeam> manager;
    return manager;
}
}  // namespace

// Clearing after the delete leaves the caller no dangling pointers.
QObject* TransferManagerSeam::addTransferThread(uint64, uint64, QList<TransferItem*>& records, const QString&) {
    qDeleteAll(records);
    records.clear();
    return nullptr;
}

// Fetch it anew after install(), which may destroy the manager this refers to.
TransferManagerSeam& TransferManagerSeam::current() {
    if (!installed()) installed() = std::make_shared<TransferManagerSeam>();
    return *installed();
}

void TransferManagerSeam::install(std::shared_ptr<TransferManagerSeam> manager) { installed() = std::move(manager); }
