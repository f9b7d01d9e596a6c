# Bookmark records, their storage, the Bookmarks service with its menu and
# the plug-in bookmark list. Their sources sit in bookmarks/ and are picked
# up by the folder's file list in bookmarks.cmake (included before this
# file); nothing more is needed here than the SQL module the full save's
# transaction uses.
if(TARGET vmx_bookmarks)
  target_link_libraries(vmx_bookmarks PUBLIC Qt6::Sql)
endif()

# The manager window's form.
if(TARGET vmx_bookmarks)
  target_sources(vmx_bookmarks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/bookmarks/bookmarksmanager.ui)
  set_target_properties(vmx_bookmarks PROPERTIES AUTOUIC ON)
endif()

# The server view's bookmark seam is answered here.
if(TARGET vmx_bookmarks)
  target_link_libraries(vmx_bookmarks PUBLIC vmx_serverview)
endif()
