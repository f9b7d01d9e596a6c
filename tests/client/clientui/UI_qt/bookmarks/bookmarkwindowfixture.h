#pragma once
// The main window's bookmark wiring as start-up installs it: a fresh seam
// set with the Bookmarks service behind the window's bookmark seam, the
// program's bookmarks host and this subsystem's connection services. While
// it lives every window built takes these; when it goes, everything it
// installed is taken out again and the service is gone.

#include <memory>

#include "bookmarks.h"
#include "bookmarksprogramhost.h"
#include "bookmarksseam.h"
#include "connectionservices.h"
#include "shell/seams/connectionhooks.h"
#include "shell/seams/evtconverterseam.h"
#include "shell/seams/mainwindowseams.h"

struct BookmarkWindowSeams {
    BookmarksProgramHost host;
    std::shared_ptr<BookmarksMainWindowSeam> seam = std::make_shared<BookmarksMainWindowSeam>();

    // `library` is the window's library seam (the stand-in shuts the library
    // down with the window).
    explicit BookmarkWindowSeams(std::shared_ptr<EvtConverterSeam> library) {
        MainWindowSeams& seams = MainWindowSeams::current();
        seams = MainWindowSeams();
        seams.warningBox = [](QWidget*, const QString&) {};
        seams.evtConverter = std::move(library);
        BookmarksHost::setCurrent(&host);
        seams.bookmarks = seam;
        connectionservices::install(seams);
    }
    ~BookmarkWindowSeams() {
        connectionhooks::connectDialogFactory() = {};
        connectionhooks::lookupHousekeeping() = {};
        MainWindowSeams::current() = MainWindowSeams();
        BookmarksHost::setCurrent(nullptr);
        delete Bookmarks::instance();
    }
    BookmarkWindowSeams(const BookmarkWindowSeams&) = delete;
    BookmarkWindowSeams& operator=(const BookmarkWindowSeams&) = delete;
};
