#pragma once
// "Collected URLs": the URL catcher's collection as a searchable, sortable
// table that follows new mentions live; links are opened, copied and
// deleted from the table, "&Clear list" empties the collection and its
// file after asking. It deletes itself when closed; the main window keeps
// the one open window.

#include "toolwindows/caughturl.h"

#include "ui_urlcatcherviewer.h"
#include "widgets/improvedwidget.h"

class UrlCatcherViewer : public ImprovedWidget, public Ui_UrlCatcherViewer {
    Q_OBJECT

public:
    explicit UrlCatcherViewer(const CaughtUrls& urls);

private slots:
    void on_clearButton_clicked();
};
