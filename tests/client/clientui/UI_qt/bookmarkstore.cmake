# Bookmark storage, service, menu and plug-in list on a real settings.db and
# secrets file in a temporary folder (sources in bookmarks/ beside this file).
set(_vmx_bs_t ${CMAKE_CURRENT_LIST_DIR}/bookmarks)
if(TARGET vmx_bookmarks AND TARGET SQLite::SQLite3)
  vmx_add_qtest(NAME tst_bookmarkstore_storage
    SOURCES ${_vmx_bs_t}/tst_bookmarkstore_storage.cpp ${_vmx_bs_t}/tst_bookmarkstore_support.h
    LIBS vmx_bookmarks SQLite::SQLite3)
endif()
if(TARGET vmx_bookmarks AND TARGET SQLite::SQLite3)
  vmx_add_qtest(NAME tst_bookmarkstore_service
    SOURCES ${_vmx_bs_t}/tst_bookmarkstore_service.cpp ${_vmx_bs_t}/tst_bookmarkstore_support.h
            ${_vmx_bs_t}/dialogtestsupport.h
    LIBS vmx_bookmarks SQLite::SQLite3)
endif()
if(TARGET vmx_bookmarks AND TARGET SQLite::SQLite3)
  vmx_add_qtest(NAME tst_bookmarkstore_seam
    SOURCES ${_vmx_bs_t}/tst_bookmarkstore_seam.cpp ${_vmx_bs_t}/tst_bookmarkstore_support.h
    LIBS vmx_bookmarks SQLite::SQLite3)
endif()
# On a private X server: a PNG of the open menu with a submenu in
# <build>/screenshots/.
if(TARGET vmx_bookmarks AND TARGET SQLite::SQLite3)
  vmx_add_qtest(NAME tst_bookmarkstore_screenshots XVFB
    SOURCES ${_vmx_bs_t}/tst_bookmarkstore_screenshots.cpp ${_vmx_bs_t}/tst_bookmarkstore_support.h
    LIBS vmx_bookmarks SQLite::SQLite3)
endif()
# The manager window, on a real settings.db and secrets file.
if(TARGET vmx_bookmarks AND TARGET SQLite::SQLite3)
  vmx_add_qtest(NAME tst_bookmarkstore_manager
    SOURCES ${_vmx_bs_t}/tst_bookmarkstore_manager.cpp ${_vmx_bs_t}/tst_bookmarkstore_support.h
            ${_vmx_bs_t}/dialogtestsupport.h
    LIBS vmx_bookmarks SQLite::SQLite3)
endif()
# The real main window opening the manager through its seam.
if(TARGET vmx_bookmarks AND TARGET SQLite::SQLite3)
  vmx_add_qtest(NAME tst_bookmarkstore_window
    SOURCES ${_vmx_bs_t}/tst_bookmarkstore_window.cpp ${_vmx_bs_t}/tst_bookmarkstore_support.h
            ${_vmx_bs_t}/dialogtestsupport.h
    LIBS vmx_bookmarks SQLite::SQLite3)
endif()
# The server view's bookmark seam on the service.
if(TARGET vmx_bookmarks AND TARGET SQLite::SQLite3)
  vmx_add_qtest(NAME tst_bookmarkstore_serverview
    SOURCES ${_vmx_bs_t}/tst_bookmarkstore_serverview.cpp ${_vmx_bs_t}/tst_bookmarkstore_support.h
            ${_vmx_bs_t}/dialogtestsupport.h
    LIBS vmx_bookmarks SQLite::SQLite3)
endif()
# Autoconnect bookmarks at start-up: the real application object, main
# window and server tabs, the real library on loopback servers.
set(_vmx_bs_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_vmx_bs_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
function(_vmx_add_bookmarkstore_autoconnect)
if(TARGET vmx_bookmarks AND TARGET vmx_servertabs AND TARGET vmx_serverview_testsupport
   AND TARGET SQLite::SQLite3 AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_bookmarkstore_autoconnect
    SOURCES ${_vmx_bs_t}/tst_bookmarkstore_autoconnect.cpp ${_vmx_bs_t}/tst_bookmarkstore_support.h
            ${_vmx_bs_t}/dialogtestsupport.h ${_vmx_bs_sv}/liveviewfixture.h
            ${_vmx_bs_bridge}/bridgetestserver.cpp ${_vmx_bs_bridge}/bridgetestserver.h
    LIBS vmx_bookmarks vmx_servertabs vmx_serverview vmx_serverview_testsupport vmx_loopbackserver SQLite::SQLite3)
  if(TARGET tst_bookmarkstore_autoconnect)
    target_include_directories(tst_bookmarkstore_autoconnect PRIVATE ${_vmx_bs_t} ${_vmx_bs_sv} ${_vmx_bs_bridge})
  endif()
endif()
endfunction()
# The server view's test support is defined by a file included after this one.
cmake_language(DEFER CALL _vmx_add_bookmarkstore_autoconnect)
# Two running copies on one configuration folder: the test drives two
# processes of a small program over the same bookmark code.
if(TARGET vmx_bookmarks AND TARGET SQLite::SQLite3)
  add_executable(bookmarkstore_peer ${_vmx_bs_t}/bookmarkstore_peer.cpp)
  set_target_properties(bookmarkstore_peer PROPERTIES AUTOMOC ON)
  target_link_libraries(bookmarkstore_peer PRIVATE vmx_bookmarks)
  vmx_add_qtest(NAME tst_bookmarkstore_twoprocesses
    SOURCES ${_vmx_bs_t}/tst_bookmarkstore_twoprocesses.cpp ${_vmx_bs_t}/tst_bookmarkstore_support.h
    LIBS vmx_bookmarks SQLite::SQLite3)
  if(TARGET tst_bookmarkstore_twoprocesses)
    add_dependencies(tst_bookmarkstore_twoprocesses bookmarkstore_peer)
    target_compile_definitions(tst_bookmarkstore_twoprocesses PRIVATE
      VMX_BOOKMARKSTORE_PEER="$<TARGET_FILE:bookmarkstore_peer>")
  endif()
endif()
# The hotkeys are a later target: the peer links them once they exist, as
# the program does.
function(_vmx_bookmarkstore_peer_hotkeys)
  if(TARGET bookmarkstore_peer AND TARGET vmx_hotkeys)
    target_link_libraries(bookmarkstore_peer PRIVATE vmx_hotkeys)
    target_compile_definitions(bookmarkstore_peer PRIVATE PEER_HAVE_HOTKEYS)
  endif()
endfunction()
cmake_language(DEFER CALL _vmx_bookmarkstore_peer_hotkeys)
