# Tool windows: the update check against a local UDP stand-in, the updater's
# decisions, the change log against a local web server, the about box, the
# news pages, the style sheet inspector and the server list against the
# stand-in list service.
set(_tw ${CMAKE_CURRENT_LIST_DIR}/toolwindows)
if(NOT TARGET vmx_toolwindows)
  return()
endif()

vmx_add_qtest(NAME tst_updatechecker
  SOURCES ${_tw}/tst_updatechecker.cpp ${_tw}/updatefixture.h ${_tw}/logrecorder.h
  LIBS vmx_toolwindows Qt6::Network)
if(TARGET tst_updatechecker)
  # The real five-second time-out, and the service's own port under a lock.
  add_test(NAME tst_updatechecker_slow COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-qtest.sh offscreen
    $<TARGET_FILE:tst_updatechecker> realTimeout)
  set_tests_properties(tst_updatechecker_slow PROPERTIES LABELS slow ENVIRONMENT
    "VMX_SLOW_TESTS=1")
  add_test(NAME tst_updatechecker_fixedport COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-qtest.sh offscreen
    $<TARGET_FILE:tst_updatechecker> fixedServicePort)
  set_tests_properties(tst_updatechecker_fixedport PROPERTIES RESOURCE_LOCK udp_port_17384 ENVIRONMENT
    "VMX_UPDATE_FIXED_PORT=1")
endif()

vmx_add_qtest(NAME tst_updater
  SOURCES ${_tw}/tst_updater.cpp ${_tw}/updatefixture.h ${_tw}/logrecorder.h ${_tw}/toolwindowstestsupport.h
  LIBS vmx_toolwindows Qt6::Network
  TIMEOUT 300)

vmx_add_qtest(NAME tst_changelogviewer
  SOURCES ${_tw}/tst_changelogviewer.cpp ${_tw}/toolwindowstestsupport.h
          ${CMAKE_CURRENT_LIST_DIR}/testsupport/httpimageserver.h
  LIBS vmx_toolwindows Qt6::Network
  TIMEOUT 300)
if(TARGET tst_changelogviewer)
  target_include_directories(tst_changelogviewer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/testsupport)
endif()

vmx_add_qtest(NAME tst_abouttools
  SOURCES ${_tw}/tst_abouttools.cpp ${_tw}/toolwindowstestsupport.h ${_tw}/logrecorder.h
  LIBS vmx_toolwindows)
if(TARGET tst_abouttools)
  # The about box's form.
  target_include_directories(tst_abouttools PRIVATE
    ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
endif()

vmx_add_qtest(NAME tst_webserverlistcache
  SOURCES ${_tw}/tst_webserverlistcache.cpp
  LIBS vmx_toolwindows)

if(TARGET vmx_fakeserverlistservice)
  vmx_add_qtest(NAME tst_webserverlist
    SOURCES ${_tw}/tst_webserverlist.cpp ${_tw}/toolwindowstestsupport.h
    LIBS vmx_toolwindows vmx_fakeserverlistservice
    TIMEOUT 300)
  if(TARGET tst_webserverlist)
    target_include_directories(tst_webserverlist PRIVATE
      ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
  endif()
endif()

# The real main window under a real X server, against the loopback server.
if(TARGET vmx_fakeserverlistservice AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_toolwindows_window
    SOURCES ${_tw}/tst_toolwindows_window.cpp ${_tw}/updatefixture.h
            ${CMAKE_CURRENT_LIST_DIR}/testsupport/httpimageserver.h
    LIBS vmx_toolwindows vmx_servertabs vmx_loopbackserver vmx_fakeserverlistservice Qt6::Network
    XVFB
    TIMEOUT 600)
  if(TARGET tst_toolwindows_window)
    target_include_directories(tst_toolwindows_window PRIVATE ${CMAKE_CURRENT_LIST_DIR}/testsupport
      ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
  endif()
endif()

# The URL catcher and its window: the stored file against byte-exact
# fixtures and damage, the table under the model tester, the link rules of
# Open, and a screenshot.
vmx_add_qtest(NAME tst_urlcatcher
  SOURCES ${_tw}/tst_urlcatcher.cpp ${_tw}/toolwindowstestsupport.h ${_tw}/logrecorder.h
  LIBS vmx_toolwindows)
vmx_add_qtest(NAME tst_urlcatcherviewer
  SOURCES ${_tw}/tst_urlcatcherviewer.cpp ${_tw}/toolwindowstestsupport.h
  LIBS vmx_toolwindows)
if(TARGET tst_urlcatcherviewer)
  # The window's form.
  target_include_directories(tst_urlcatcherviewer PRIVATE
    ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
endif()

# The catcher in the real main window with the chat, two tabs on one
# loopback server, and the Security page's clean-up at exit. The server view's test support is defined by a file read
# after this one.
function(_vmx_add_urlcatcher_window_test)
  set(_tw ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/toolwindows)
  if(TARGET vmx_toolwindows AND TARGET vmx_chat AND TARGET vmx_options AND TARGET vmx_serverview_testsupport
     AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    vmx_add_qtest(NAME tst_urlcatcher_window
      SOURCES ${_tw}/tst_urlcatcher_window.cpp
      LIBS vmx_toolwindows vmx_chat vmx_options vmx_serverview_testsupport vmx_loopbackserver
      TIMEOUT 600)
    if(TARGET tst_urlcatcher_window)
      target_include_directories(tst_urlcatcher_window PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/chat
        ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
      if(TARGET vmx_default_icons)
        add_dependencies(tst_urlcatcher_window vmx_default_icons)
      endif()
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_urlcatcher_window_test)

# The client log: the buffer with plain threads through the logging relay,
# and the window against it.
vmx_add_qtest(NAME tst_clientlogdata
  SOURCES ${_tw}/tst_clientlogdata.cpp
  LIBS vmx_toolwindows
  LABELS tsan)
vmx_add_qtest(NAME tst_clientlogview
  SOURCES ${_tw}/tst_clientlogview.cpp ${_tw}/toolwindowstestsupport.h
  LIBS vmx_toolwindows)
if(TARGET tst_clientlogview)
  target_include_directories(tst_clientlogview PRIVATE
    ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
endif()
