// Channel file lists.

#include "serverview.h"

void ServerView::onFileList(uint64, const QString&, const QString&, uint64, uint64, int, uint64, const QString&) {}
void ServerView::onFileListFinished(uint64, const QString&) {}
