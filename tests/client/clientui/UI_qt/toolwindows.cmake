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
  set_tests_properties(tst_updatechecker_slow PROPERTIES TIMEOUT 300 LABELS slow ENVIRONMENT
    "VMX_SLOW_TESTS=1;VMX_BINARY_DIR=${CMAKE_BINARY_DIR};VMX_TEST_NAME=tst_updatechecker_slow")
  add_test(NAME tst_updatechecker_fixedport COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-qtest.sh offscreen
    $<TARGET_FILE:tst_updatechecker> fixedServicePort)
  set_tests_properties(tst_updatechecker_fixedport PROPERTIES TIMEOUT 300 RESOURCE_LOCK udp_port_17384 ENVIRONMENT
    "VMX_UPDATE_FIXED_PORT=1;VMX_BINARY_DIR=${CMAKE_BINARY_DIR};VMX_TEST_NAME=tst_updatechecker_fixedport")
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
    LIBS vmx_toolwindows vmx_servertabs vmx_chat vmx_loopbackserver vmx_fakeserverlistservice Qt6::Network
    XVFB)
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
      LIBS vmx_toolwindows vmx_chat vmx_options vmx_serverview_testsupport vmx_loopbackserver)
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

# The server log window, its dialogs and the log view without a server; the
# time column is checked against a fixed zone without daylight saving.
vmx_add_qtest(NAME tst_serverlogview
  SOURCES ${_tw}/tst_serverlogview.cpp ${_tw}/serverlogtestsupport.h ${_tw}/toolwindowstestsupport.h
  LIBS vmx_toolwindows
  ENV "TZ=Asia/Kolkata"
  TIMEOUT 300)
if(TARGET tst_serverlogview)
  target_include_directories(tst_serverlogview PRIVATE
    ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
endif()

# The server log window on a real server view against the loopback server.
if(TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverloglive
    SOURCES ${_tw}/tst_serverloglive.cpp ${_tw}/serverlogtestsupport.h
            ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
            ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
    LIBS vmx_toolwindows vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverloglive)
    target_include_directories(tst_serverloglive PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/serverview
      ${CMAKE_CURRENT_LIST_DIR}/bridge
      ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
    # The screenshot once more on a private X server, kept as
    # <build>/screenshots/server_log.png.
    add_test(NAME tst_serverloglive_screenshot COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-qtest.sh xvfb
      $<TARGET_FILE:tst_serverloglive> screenshot)
    set_tests_properties(tst_serverloglive_screenshot PROPERTIES TIMEOUT 300 ENVIRONMENT
      "VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR};VMX_BINARY_DIR=${CMAKE_BINARY_DIR};VMX_TEST_NAME=tst_serverloglive_screenshot;DBUS_SESSION_BUS_ADDRESS=disabled:")
  endif()
endif()

# The hotkey push button's storing step in the real main window with a
# recording tab manager; the device box drawn offscreen, and the program's
# installation giving it to the sound setup pages.
vmx_add_qtest(NAME tst_hotkeyrecording
  SOURCES ${_tw}/tst_hotkeyrecording.cpp ${_tw}/toolwindowstestsupport.h
          ${CMAKE_CURRENT_LIST_DIR}/mainwindow/mainwindowdoubles.h
  LIBS vmx_toolwindows)
if(TARGET tst_hotkeyrecording)
  target_include_directories(tst_hotkeyrecording PRIVATE ${_tw} ${CMAKE_CURRENT_LIST_DIR}/mainwindow)
endif()
if(TARGET vmx_soundsetup)
  vmx_add_qtest(NAME tst_devicecombobox
    SOURCES ${_tw}/tst_devicecombobox.cpp
            ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/program/install_toolwindows.cpp
    LIBS vmx_toolwindows vmx_soundsetup)
endif()

# The plug-in dialog with the real plug-in host. The plug-ins are the host's
# test plug-in built once per behaviour; the test copies the files it needs
# into a temporary program folder of its own.
if(TARGET vmx_pluginsupport AND VMX_BUILD_TESTS AND NOT VMX_FUZZ)
  set(_pdlg_plugin_src ${CMAKE_SOURCE_DIR}/tests/client/clientui/pluginsupport)
  set(_pdlg_plugin_dir ${CMAKE_CURRENT_BINARY_DIR}/plugindialog_plugins)
  set(_pdlg_plugins)
  function(_vmx_plugindialog_plugin file)
    set(target vmxtp_plugindialog_${file})
    add_library(${target} MODULE ${_pdlg_plugin_src}/testplugin.cpp)
    target_include_directories(${target} PRIVATE
      ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
    target_compile_definitions(${target} PRIVATE TP_ID="${file}" ${ARGN})
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME ${file}
      LIBRARY_OUTPUT_DIRECTORY ${_pdlg_plugin_dir})
    set(_pdlg_plugins ${_pdlg_plugins} ${target} PARENT_SCOPE)
  endfunction()
  # Configures on a thread of its own, on the UI thread, not at all.
  _vmx_plugindialog_plugin(alpha TP_AUTOLOAD=1 TP_CONFIGURE=1)
  _vmx_plugindialog_plugin(beta TP_AUTOLOAD=1 TP_CONFIGURE=2)
  _vmx_plugindialog_plugin(gamma TP_AUTOLOAD=1)
  # Start failures: quiet (-2) and loud (1).
  _vmx_plugindialog_plugin(quiet TP_AUTOLOAD=1 TP_INIT_RESULT=-2)
  _vmx_plugindialog_plugin(loud TP_AUTOLOAD=1 TP_INIT_RESULT=1)
  # Files that are no usable plug-in: another interface version, a
  # required export missing.
  _vmx_plugindialog_plugin(api18 TP_AUTOLOAD=1 TP_API_VERSION=18)
  _vmx_plugindialog_plugin(nodesc TP_AUTOLOAD=1 TP_NO_DESCRIPTION)
  # Added to the folder later, for Reload All.
  _vmx_plugindialog_plugin(late TP_AUTOLOAD=1)

  vmx_add_qtest(NAME tst_plugindialog
    SOURCES ${_tw}/tst_plugindialog.cpp ${_tw}/toolwindowstestsupport.h
            ${_pdlg_plugin_src}/pluginsupporttesting.cpp ${_pdlg_plugin_src}/pluginsupporttesting.h
    LIBS vmx_toolwindows vmx_pluginsupport
    TIMEOUT 300)
  if(TARGET tst_plugindialog)
    # The plug-ins find the journal and the configure hook in the executable.
    set_target_properties(tst_plugindialog PROPERTIES ENABLE_EXPORTS ON)
    target_compile_definitions(tst_plugindialog PRIVATE VMX_PLUGINDIALOG_PLUGINS="${_pdlg_plugin_dir}"
      VMX_TEST_PLUGIN_ROOT="${_pdlg_plugin_dir}")
    target_include_directories(tst_plugindialog PRIVATE ${_pdlg_plugin_src}
      ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
    add_dependencies(tst_plugindialog ${_pdlg_plugins})
  endif()
endif()

# The client log: the buffer with plain threads through the logging relay,
# and the window against it. Not in the ThreadSanitizer pass: the buffer's
# lock is Qt's, and Debian's Qt is not built with ThreadSanitizer, so a
# contended lock's hand-over is invisible to it.
vmx_add_qtest(NAME tst_clientlogdata
  SOURCES ${_tw}/tst_clientlogdata.cpp
  LIBS vmx_toolwindows)
vmx_add_qtest(NAME tst_clientlogview
  SOURCES ${_tw}/tst_clientlogview.cpp ${_tw}/toolwindowstestsupport.h
  LIBS vmx_toolwindows)
if(TARGET tst_clientlogview)
  target_include_directories(tst_clientlogview PRIVATE
    ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
endif()

# The avatar service of a server tab against a recording connection: names,
# downloads and their digest check, the upload's scaling, limit and private
# copies, removals on the server, hostile files.
vmx_add_qtest(NAME tst_avatarmanager
  SOURCES ${_tw}/tst_avatarmanager.cpp ${_tw}/toolwindowstestsupport.h ${_tw}/logrecorder.h
  LIBS vmx_toolwindows)

# The avatar service on a real server view against the loopback server's
# file store through the real library.
if(TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_avatarlive
    SOURCES ${_tw}/tst_avatarlive.cpp
            ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
            ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
    LIBS vmx_toolwindows vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_avatarlive)
    target_include_directories(tst_avatarlive PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/serverview
      ${CMAKE_CURRENT_LIST_DIR}/bridge)
    # Once more on a private X server: <build>/screenshots/avatar.png.
    add_test(NAME tst_avatarlive_screenshot COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-qtest.sh xvfb
      $<TARGET_FILE:tst_avatarlive> anotherClientsAvatarIsFetched)
    set_tests_properties(tst_avatarlive_screenshot PROPERTIES TIMEOUT 300 ENVIRONMENT
      "VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR};VMX_BINARY_DIR=${CMAKE_BINARY_DIR};VMX_TEST_NAME=tst_avatarlive_screenshot;DBUS_SESSION_BUS_ADDRESS=disabled:")
    # The real plug-in host with a test plug-in that journals its avatar calls.
    if(TARGET vmx_pluginsupport)
      set(_av_plugin_dir ${CMAKE_CURRENT_BINARY_DIR}/avatarlive_plugins)
      add_library(vmxtp_avatarlive_journal MODULE ${CMAKE_SOURCE_DIR}/tests/client/clientui/pluginsupport/testplugin.cpp)
      target_include_directories(vmxtp_avatarlive_journal PRIVATE
        ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
      target_compile_definitions(vmxtp_avatarlive_journal PRIVATE TP_ID="avatarjournal" TP_AUTOLOAD=1 TP_AVATAR_EXPORT)
      target_link_libraries(vmxtp_avatarlive_journal PRIVATE ${CMAKE_DL_LIBS})
      set_target_properties(vmxtp_avatarlive_journal PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME avatarjournal
        LIBRARY_OUTPUT_DIRECTORY ${_av_plugin_dir})
      target_sources(tst_avatarlive PRIVATE ${CMAKE_SOURCE_DIR}/tests/client/clientui/pluginsupport/pluginsupporttesting.cpp
        ${CMAKE_SOURCE_DIR}/tests/client/clientui/pluginsupport/pluginsupporttesting.h)
      target_link_libraries(tst_avatarlive PRIVATE vmx_pluginsupport)
      set_target_properties(tst_avatarlive PROPERTIES ENABLE_EXPORTS ON)
      target_compile_definitions(tst_avatarlive PRIVATE VMX_AVATAR_PLUGINS="${_av_plugin_dir}"
        VMX_TEST_PLUGIN_ROOT="${_av_plugin_dir}")
      target_include_directories(tst_avatarlive PRIVATE ${CMAKE_SOURCE_DIR}/tests/client/clientui/pluginsupport)
      add_dependencies(tst_avatarlive vmxtp_avatarlive_journal)
    endif()
  endif()
endif()

# The overlay monitor without an overlay, and the badges' overlay entry on a
# real server view against the loopback server.
if(TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_overwolf
    SOURCES ${_tw}/tst_overwolf.cpp ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
            ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
    LIBS vmx_toolwindows vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_overwolf)
    target_include_directories(tst_overwolf PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/serverview
      ${CMAKE_CURRENT_LIST_DIR}/bridge)
  endif()
endif()

# Avatars end to end in the real main window: two tabs of two identities on
# one loopback server with its file store, the tool windows installed as the
# program does, the window's own transfer handling, and the avatar journal
# plug-in loaded by the window. Defined after the server view's test support
# and the journal plug-in above.
function(_vmx_add_avatar_mainwindow_test)
  set(_tw ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/toolwindows)
  if(TARGET vmx_toolwindows AND TARGET vmx_chat AND TARGET vmx_soundsetup AND TARGET vmx_pluginsupport
     AND TARGET vmxtp_avatarlive_journal AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    set(_ps ${CMAKE_SOURCE_DIR}/tests/client/clientui/pluginsupport)
    vmx_add_qtest(NAME tst_avatarmainwindow
      SOURCES ${_tw}/tst_avatarmainwindow.cpp
              ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/program/install_toolwindows.cpp
              ${_ps}/pluginsupporttesting.cpp ${_ps}/pluginsupporttesting.h
      LIBS vmx_toolwindows vmx_chat vmx_soundsetup vmx_servertabs vmx_pluginsupport vmx_loopbackserver)
    if(TARGET tst_avatarmainwindow)
      set_target_properties(tst_avatarmainwindow PROPERTIES ENABLE_EXPORTS ON)
      target_compile_definitions(tst_avatarmainwindow PRIVATE
        VMX_AVATAR_PLUGINS="${CMAKE_CURRENT_BINARY_DIR}/avatarlive_plugins"
        VMX_TEST_PLUGIN_ROOT="${CMAKE_CURRENT_BINARY_DIR}/avatarlive_plugins")
      target_include_directories(tst_avatarmainwindow PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/chat ${_ps})
      add_dependencies(tst_avatarmainwindow vmxtp_avatarlive_journal)
      if(TARGET vmx_default_icons)
        add_dependencies(tst_avatarmainwindow vmx_default_icons)
      endif()
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_avatar_mainwindow_test)
