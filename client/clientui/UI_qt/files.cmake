# File browser and file-transfer views (files/): the channel file browser
# window with its model, views, drop targets, file links, folder peek and
# upload gatherer, and the seams the transfer machinery fills.
# Included before the targets it links (files sort early); link names
# resolve when the build is generated.
set(_vmx_files ${CMAKE_CURRENT_LIST_DIR}/files)
set(VMX_FILEBROWSER_SOURCES
  # The browser window, its form and its operations.
  ${_vmx_files}/filebrowser.cpp
  ${_vmx_files}/filebrowser.h
  ${_vmx_files}/filebrowser.ui
  ${_vmx_files}/filebrowser_edit.cpp
  ${_vmx_files}/filebrowser_listing.cpp
  ${_vmx_files}/filebrowser_transfer.cpp
  ${_vmx_files}/filebrowsericoncache.cpp
  ${_vmx_files}/filebrowsericoncache.h
  ${_vmx_files}/filebrowserlog.cpp
  ${_vmx_files}/filebrowserlog.h
  ${_vmx_files}/filebrowserprompts.cpp
  ${_vmx_files}/filebrowserprompts.h
  ${_vmx_files}/filebrowserproxymodel.cpp
  ${_vmx_files}/filebrowserproxymodel.h
  ${_vmx_files}/filebrowserroles.h
  ${_vmx_files}/filebrowserseam.cpp
  ${_vmx_files}/filebrowserseam.h
  ${_vmx_files}/filebrowserviews.cpp
  ${_vmx_files}/filebrowserviews.h
  ${_vmx_files}/icondelegate.cpp
  ${_vmx_files}/icondelegate.h
  # File links, the model and the drag data.
  ${_vmx_files}/filelinks.cpp
  ${_vmx_files}/filelinks.h
  ${_vmx_files}/filebrowsersupport.cpp
  ${_vmx_files}/filebrowsersupport.h
  # Remote folder peeks, the moves of dropped links with the existing-file
  # question (the transfer half asks it too), and the upload gatherer.
  ${_vmx_files}/peekfilesthread.cpp
  ${_vmx_files}/peekfilesthread.h
  ${_vmx_files}/transferresumedialog.cpp
  ${_vmx_files}/transferresumedialog.h
  ${_vmx_files}/transferresumedialog.ui
  ${_vmx_files}/gatheruploadinformation.cpp
  ${_vmx_files}/gatheruploadinformation.h
  ${_vmx_files}/gatheruploadinformation.ui
  # The transfer record and the transfer manager's seam.
  ${_vmx_files}/transferitem.h
  ${_vmx_files}/filetransferseams.cpp
  ${_vmx_files}/filetransferseams.h
)
add_library(vmx_filebrowser ${VMX_UI_LIBRARY_TYPE} ${VMX_FILEBROWSER_SOURCES})
target_include_directories(vmx_filebrowser PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_BINARY_DIR}/vmx_filebrowser_autogen/include)
target_link_libraries(vmx_filebrowser PUBLIC vmx_bookmarks vmx_servertabs vmx_serverview vmx_tree vmx_bridge
  vmx_shell vmx_uifoundation vmx_pathconfinement vmxclient Qt6::Widgets)
set_target_properties(vmx_filebrowser PROPERTIES AUTOMOC ON AUTOUIC ON)

# File transfer UI and remote icons (files/ as well): the transfer manager,
# its batches and views, the server icon cache and the icon viewer.
find_package(ZLIB REQUIRED)
set(VMX_FILETRANSFERUI_SOURCES
  # Server icons: the per-server cache and the icon viewer.
  ${_vmx_files}/remoteiconsmanager.cpp
  ${_vmx_files}/remoteiconsmanager.h
  ${_vmx_files}/iconid.cpp
  ${_vmx_files}/iconid.h
  ${_vmx_files}/iconviewer.cpp
  ${_vmx_files}/iconviewer.h
  ${_vmx_files}/iconviewer.ui
  # Records and the manager of the library's transfers.
  ${_vmx_files}/uifiletransferrecord.h
  ${_vmx_files}/uifiletransfer.cpp
  ${_vmx_files}/uifiletransfer.h
  ${_vmx_files}/uifiletransfer_folders.cpp
  # Batches, their manager and the launcher progress.
  ${_vmx_files}/transferthread.cpp
  ${_vmx_files}/transferthread.h
  ${_vmx_files}/transferthreadmanager.cpp
  ${_vmx_files}/transferthreadmanager.h
  ${_vmx_files}/transferthreadmanager_unfinished.cpp
  ${_vmx_files}/transferinvariants.h
  ${_vmx_files}/unfinishedtransfer.cpp
  ${_vmx_files}/unfinishedtransfer.h
  ${_vmx_files}/unfinishedbox.cpp
  ${_vmx_files}/unfinishedbox.h
  ${_vmx_files}/taskbarprogress.cpp
  ${_vmx_files}/taskbarprogress.h
  # The File Transfers window.
  ${_vmx_files}/filetransferdelegate.cpp
  ${_vmx_files}/filetransferdelegate.h
  ${_vmx_files}/filetransferproxymodel.cpp
  ${_vmx_files}/filetransferproxymodel.h
  ${_vmx_files}/filetransfertreeview.cpp
  ${_vmx_files}/filetransfertreeview.h
  ${_vmx_files}/filetransferview.cpp
  ${_vmx_files}/filetransferview.h
  ${_vmx_files}/filetransferview.ui
  # The seams of the browser, the server view and the main window.
  ${_vmx_files}/filetransferservices.cpp
  ${_vmx_files}/filetransferservices.h
)
add_library(vmx_filetransferui ${VMX_UI_LIBRARY_TYPE} ${VMX_FILETRANSFERUI_SOURCES})
target_include_directories(vmx_filetransferui PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_BINARY_DIR}/vmx_filetransferui_autogen/include)
target_link_libraries(vmx_filetransferui PUBLIC vmx_filebrowser ZLIB::ZLIB)
set_target_properties(vmx_filetransferui PROPERTIES AUTOMOC ON AUTOUIC ON)

# The transfer half reaches the library, the tabs, the window and the bus.
target_link_libraries(vmx_filetransferui PUBLIC vmx_bookmarks vmx_servertabs vmx_serverview vmx_tree vmx_bridge
  vmx_shell vmx_uifoundation vmx_pathconfinement vmxclient Qt6::Widgets Qt6::DBus)
