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
  # Pictures of both views under a private X server.
  vmx_add_qtest(NAME files_filebrowserscreen_test
    SOURCES ${_files}/tst_filebrowserscreen.cpp ${_files}/filebrowsertestsupport.h LIBS vmx_filebrowser XVFB)
  if(TARGET files_filebrowserscreen_test AND TARGET vmx_default_icons)
    add_dependencies(files_filebrowserscreen_test vmx_default_icons)
  endif()
  # The browser on a real server view logged in to the loopback server.
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    set(_files_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
    set(_files_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
    vmx_add_qtest(NAME files_filebrowserlive_test
      SOURCES ${_files}/tst_filebrowserlive.cpp ${_files}/filebrowsertestsupport.h ${_files_sv}/liveviewfixture.h
        ${_files_bridge}/bridgetestserver.cpp ${_files_bridge}/bridgetestserver.h
      LIBS vmx_filebrowser vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET files_filebrowserlive_test)
      target_include_directories(files_filebrowserlive_test PRIVATE ${_files_sv} ${_files_bridge})
    endif()
  endif()
endif()

# The file browser in the real main window: the program's install functions
# and every library it links, one tab on a loopback server with a file
# store, real disconnects and reconnects. Defined once the program's target
# is.
function(_vmx_add_filebrowser_mainwindow_test)
if(TARGET vmx_program AND TARGET vmx_filebrowser AND TARGET vmx_filetransferui
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  set(_here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  vmx_add_qtest(NAME files_filebrowsermainwindow_test
    SOURCES ${_here}/files/tst_filebrowsermainwindow.cpp ${_here}/files/filebrowsertestsupport.h
      ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver vmx_filebrowser
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET files_filebrowsermainwindow_test)
    target_include_directories(files_filebrowsermainwindow_test PRIVATE ${_here}/identities)
  endif()
  # The rows that need a real X server (its clipboard read by another
  # program) and the rest of the browser's rows in the same window: drops
  # of local files on the tree and the window, navigation, listing answers,
  # edits, moves between channels' windows and client-ID lookups.
  vmx_add_qtest(NAME files_filebrowsermainwindow2_test
    SOURCES ${_here}/files/tst_filebrowsermainwindow2.cpp ${_here}/files/filebrowsertestsupport.h
      ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver vmx_filetransferui XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET files_filebrowsermainwindow2_test)
    target_include_directories(files_filebrowsermainwindow2_test PRIVATE ${_here}/identities)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_filebrowser_mainwindow_test)

# The transfer list's row model and its proxy under Qt's model tester, and
# the list's stored header layout.
if(TARGET vmx_filetransferui)
  vmx_add_qtest(NAME files_filetransfermodels_test
    SOURCES ${_files}/tst_filetransfermodels.cpp ${_files}/filebrowsertestsupport.h LIBS vmx_filetransferui)
endif()
