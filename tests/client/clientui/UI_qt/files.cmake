# Tests of the file browser (files/): file links and drag data; the window,
# its model, proxy and operations offscreen; the gatherer on temporary
# trees; the browser against the loopback server through the real library.
set(_files ${CMAKE_CURRENT_LIST_DIR}/files)
if(TARGET vmx_filebrowser)
  vmx_add_qtest(NAME files_filelinks_test
    SOURCES ${_files}/tst_filelinks.cpp LIBS vmx_filebrowser)
  vmx_add_qtest(NAME files_filebrowser_test
    SOURCES ${_files}/tst_filebrowser.cpp ${_files}/filebrowsertestsupport.h LIBS vmx_filebrowser)
  vmx_add_qtest(NAME files_gatherupload_test
    SOURCES ${_files}/tst_gatheruploadinformation.cpp ${_files}/filebrowsertestsupport.h LIBS vmx_filebrowser)
endif()
