# Address lookup: name conversion, SRV answers, VMDNS exchanges against a
# loopback service double, arbitration by an injected clock, and the bridge
# to the event loop (sources in bookmarks/ beside this file).
set(_vmx_bm_t ${CMAKE_CURRENT_LIST_DIR}/bookmarks)
if(TARGET vmx_bookmarks)
  vmx_add_qtest(NAME tst_vmdnsprimitives
    SOURCES ${_vmx_bm_t}/tst_vmdnsprimitives.cpp ${_vmx_bm_t}/vmdnstestsupport.h
    LIBS vmx_bookmarks)
  vmx_add_qtest(NAME tst_vmdnsclient
    SOURCES ${_vmx_bm_t}/tst_vmdnsclient.cpp ${_vmx_bm_t}/vmdnstestsupport.h
    LIBS vmx_bookmarks)
  # Both run under the thread sanitizer with the project's plain
  # suppressions: a lookup thread touches nothing of Qt (answers cross as
  # std::strings under a std::mutex and an eventfd wake-up), so none of the
  # event-queue frames of bridge/tsan.supp may be needed here.
  vmx_add_qtest(NAME tst_vmdnswrapper
    SOURCES ${_vmx_bm_t}/tst_vmdnswrapper.cpp ${_vmx_bm_t}/vmdnstestsupport.h
    LIBS vmx_bookmarks LABELS tsan)
  vmx_add_qtest(NAME tst_vmdnsstress
    SOURCES ${_vmx_bm_t}/tst_vmdnsstress.cpp ${_vmx_bm_t}/vmdnstestsupport.h
    LIBS vmx_bookmarks LABELS tsan)
  # Runs itself again in namespaces of its own with dnsmasq; skipped with a
  # message when not root.
  vmx_add_qtest(NAME tst_vmdnsnameserver
    SOURCES ${_vmx_bm_t}/tst_vmdnsnameserver.cpp ${_vmx_bm_t}/vmdnstestsupport.h
    LIBS vmx_bookmarks)
  # The connect dialog and the small connection dialogs, with their seams
  # answered by doubles (dialogtestsupport.h) and the real main window.
  vmx_add_qtest(NAME tst_connectdialog
    SOURCES ${_vmx_bm_t}/tst_connectdialog.cpp ${_vmx_bm_t}/dialogtestsupport.h
    LIBS vmx_bookmarks)
  vmx_add_qtest(NAME tst_promptdialogs
    SOURCES ${_vmx_bm_t}/tst_promptdialogs.cpp ${_vmx_bm_t}/dialogtestsupport.h
    LIBS vmx_bookmarks)
  vmx_add_qtest(NAME tst_toolbarlayout
    SOURCES ${_vmx_bm_t}/tst_toolbarlayout.cpp ${_vmx_bm_t}/dialogtestsupport.h ${_vmx_bm_t}/toolbartestsupport.h
    LIBS vmx_bookmarks)
  # On a private X server: PNGs of the dialogs in <build>/screenshots/.
  vmx_add_qtest(NAME tst_dialogscreenshots XVFB
    SOURCES ${_vmx_bm_t}/tst_dialogscreenshots.cpp
    LIBS vmx_bookmarks)
  # A real drag needs a real drag-and-drop loop, which the offscreen
  # platform does not run.
  vmx_add_qtest(NAME tst_toolbardrag XVFB
    SOURCES ${_vmx_bm_t}/tst_toolbardrag.cpp ${_vmx_bm_t}/dialogtestsupport.h ${_vmx_bm_t}/toolbartestsupport.h
    LIBS vmx_bookmarks)
  foreach(_t tst_dialogscreenshots tst_toolbardrag tst_vmdnsprimitives tst_vmdnsclient tst_vmdnswrapper tst_vmdnsstress tst_vmdnsnameserver
          tst_connectdialog tst_promptdialogs tst_toolbarlayout)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_vmx_bm_t})
    endif()
  endforeach()
endif()

# A server tab connecting by name through the real lookup, in the name
# server namespace of tst_vmdnsnameserver (skipped with a message when not
# root).
set(_vmx_bm_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_vmx_bm_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
if(TARGET vmx_bookmarks AND TARGET vmx_servertabs AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverviewlookup
    SOURCES ${_vmx_bm_t}/tst_serverviewlookup.cpp ${_vmx_bm_t}/namespacetest.h ${_vmx_bm_sv}/liveviewfixture.h
            ${_vmx_bm_bridge}/bridgetestserver.cpp ${_vmx_bm_bridge}/bridgetestserver.h
    LIBS vmx_bookmarks vmx_servertabs vmx_serverview vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverviewlookup)
    target_include_directories(tst_serverviewlookup PRIVATE ${_vmx_bm_t} ${_vmx_bm_sv} ${_vmx_bm_bridge})
  endif()
endif()
