# Tests of the server icons (files/): the icon cache with its downloads fed
# as the main window's transfer signals, the icon viewer offscreen, and both
# on a real server view against the loopback server (under a private X
# server: they save the pictures of the tree's icons and of the viewer).
set(_icons ${CMAKE_CURRENT_LIST_DIR}/files)
if(TARGET vmx_filetransferui)
  vmx_add_qtest(NAME files_remoteicons_test
    SOURCES ${_icons}/tst_remoteiconsmanager.cpp LIBS vmx_filetransferui)
endif()
# The tree's icons from the loopback server's icon store through the real
# library, with the program's own composition of the icon seams.
if(TARGET vmx_filetransferui AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  set(_icons_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
  set(_icons_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
  vmx_add_qtest(NAME files_remoteiconslive_test
    SOURCES ${_icons}/tst_remoteiconslive.cpp ${_icons}/filebrowsertestsupport.h ${_icons_sv}/liveviewfixture.h
      ${_icons_bridge}/bridgetestserver.cpp ${_icons_bridge}/bridgetestserver.h
      ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/program/install_remoteicons.cpp
    LIBS vmx_filetransferui vmx_serverview_testsupport vmx_loopbackserver XVFB)
  if(TARGET files_remoteiconslive_test)
    target_include_directories(files_remoteiconslive_test PRIVATE ${_icons_sv} ${_icons_bridge})
  endif()
endif()
# The icon viewer on the same kind of live server view.
if(TARGET vmx_filetransferui AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME files_iconviewerlive_test
    SOURCES ${_icons}/tst_iconviewerlive.cpp ${_icons}/filebrowsertestsupport.h ${_icons_sv}/liveviewfixture.h
      ${_icons_bridge}/bridgetestserver.cpp ${_icons_bridge}/bridgetestserver.h
      ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/program/install_remoteicons.cpp
    LIBS vmx_filetransferui vmx_serverview_testsupport vmx_loopbackserver XVFB)
  if(TARGET files_iconviewerlive_test)
    # The virtual-server dialog's form, for its icon pick.
    target_include_directories(files_iconviewerlive_test PRIVATE ${_icons_sv} ${_icons_bridge}
      $<TARGET_PROPERTY:vmx_servertabs,BINARY_DIR>/vmx_servertabs_autogen/include)
  endif()
endif()
# The image fetcher's server links (its web half is tested with the banner
# and the info frame).
if(TARGET vmx_uifoundation)
  vmx_add_qtest(NAME files_remoteimagefetcher_vmx_test
    SOURCES ${_icons}/tst_remoteimagefetcher_vmx.cpp LIBS vmx_uifoundation)
endif()

# The icons and server images in the real main window: the program's
# install functions and every library it links, one tab on a loopback
# server with an icon store. Each group of rows runs in a process of its
# own (fresh server, window and icon cache), so no row waits on transfers
# or state another row left; VMX_TEST_ROWS names a group's rows. Defined
# once the program's target is.
function(_vmx_add_icons_mainwindow_test)
if(TARGET vmx_program AND TARGET vmx_filetransferui
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  set(_here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(_env DBUS_SESSION_BUS_ADDRESS=disabled:)
  vmx_add_qtest(NAME files_iconsmainwindow_test
    SOURCES ${_here}/files/tst_iconsmainwindow.cpp ${_here}/identities/mainwindowsession.h
      ${_here}/testsupport/httpimageserver.h
    LIBS vmx_program vmx_loopbackserver
    ENV ${_env}
      "VMX_TEST_ROWS=treeDrawsIconsFromTheStore bannerFromAPasswordProtectedChannel webPicturesCarryTheFetchersUserAgent")
  if(TARGET files_iconsmainwindow_test)
    target_include_directories(files_iconsmainwindow_test PRIVATE ${_here}/identities)
    # The web server of the picture rows and the virtual-server dialog's
    # form, for its icon pick.
    target_include_directories(files_iconsmainwindow_test PRIVATE ${_here}/testsupport
      $<TARGET_PROPERTY:vmx_servertabs,BINARY_DIR>/vmx_servertabs_autogen/include)
    target_link_libraries(files_iconsmainwindow_test PRIVATE vmx_filetransferui)
    # The other groups run the same program with their rows.
    foreach(_group
        "stalled|300|stalledDownloadsKeepFiveOpen"
        "viewer|300|viewerListsUploadsRefusesAndDeletes"
        "serverdialog|300|virtualServerDialogPicksThroughTheViewer"
        "missing|300|missingIconReportedOnce reconnectAsksTheMissingIconAgain")
      string(REPLACE "|" ";" _parts "${_group}")
      list(GET _parts 0 _name)
      list(GET _parts 1 _timeout)
      list(GET _parts 2 _rows)
      add_test(NAME files_iconsmainwindow_${_name}_test
        COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-qtest.sh offscreen $<TARGET_FILE:files_iconsmainwindow_test>)
      set_tests_properties(files_iconsmainwindow_${_name}_test PROPERTIES TIMEOUT ${_timeout}
        ENVIRONMENT "VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR};VMX_BINARY_DIR=${CMAKE_BINARY_DIR};${_env};VMX_TEST_ROWS=${_rows};VMX_TEST_NAME=files_iconsmainwindow_${_name}_test")
    endforeach()
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_icons_mainwindow_test)
# The fetcher's web half against hostile addresses and bodies.
if(TARGET vmx_uifoundation)
  vmx_add_qtest(NAME files_remoteimagefetcher_web_test
    SOURCES ${_icons}/tst_remoteimagefetcher_web.cpp ${CMAKE_CURRENT_LIST_DIR}/testsupport/httpimageserver.h
    LIBS vmx_uifoundation)
  if(TARGET files_remoteimagefetcher_web_test)
    target_include_directories(files_remoteimagefetcher_web_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/testsupport)
  endif()
endif()
