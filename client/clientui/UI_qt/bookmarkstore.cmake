# Bookmark records, their storage, the Bookmarks service with its menu and
# the plug-in bookmark list. Their sources sit in bookmarks/ and are picked
# up by the folder's file list in bookmarks.cmake (included before this
# file); nothing more is needed here than the SQL module the full save's
# transaction uses.
if(TARGET vmx_bookmarks)
  target_link_libraries(vmx_bookmarks PUBLIC Qt6::Sql)
endif()
