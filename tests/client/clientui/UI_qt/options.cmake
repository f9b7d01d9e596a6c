# Tests of the options window and its general pages: the dialog and its
# page changes offscreen with fake pages, each page's round trip on a real
# settings file, hostile stored values and folders, and the pages in the
# real main window on the loopback server; the drawing and the window
# flags on a private X server.
set(_opt ${CMAKE_CURRENT_LIST_DIR}/options)
if(TARGET vmx_options)
  # --- dialog, Application and Design pages
  vmx_add_qtest(NAME options_dialog_test
    SOURCES ${_opt}/tst_optionsdialog.cpp ${_opt}/optionstestsupport.h LIBS vmx_options)
  vmx_add_qtest(NAME options_generalpages_test
    SOURCES ${_opt}/tst_generalpages.cpp ${_opt}/optionstestsupport.h ${_opt}/generalpagesfixture.h LIBS vmx_options)
  # On a private X server: screenshots, the headline's drawing, window flags.
  vmx_add_qtest(NAME options_screen_test XVFB
    SOURCES ${_opt}/tst_optionsscreen.cpp ${_opt}/optionstestsupport.h ${_opt}/generalpagesfixture.h LIBS vmx_options
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET options_screen_test AND TARGET vmx_default_icons)
    add_dependencies(options_screen_test vmx_default_icons)
  endif()
  foreach(t options_dialog_test options_generalpages_test options_screen_test)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${_opt} ${CMAKE_CURRENT_LIST_DIR}/mainwindow)
    endif()
  endforeach()
  # End to end in the real main window on the loopback server; the server
  # view's test support is defined by a file included after this one.
  function(_vmx_add_options_live_test)
    if(TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
      vmx_add_qtest(NAME options_live_test
        SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/options/tst_optionslive.cpp
        LIBS vmx_options vmx_serverview_testsupport vmx_loopbackserver)
      if(TARGET options_live_test)
        # The real main window's set-up is shared with the chat's tests.
        target_include_directories(options_live_test PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/chat)
      endif()
    endif()
  endfunction()
  cmake_language(DEFER CALL _vmx_add_options_live_test)
  # --- Chat, Downloads, cache clearing and Security pages: tests go here
  # Each page's round trip on a real settings file (the Security page also on
  # a real secrets file), the Downloads page against a transfer manager
  # double with the manager's rules, the cache clearing on a temporary
  # configuration tree (a read-only bind mount in a private mount namespace
  # where that can be made).
  foreach(_optb_test tst_chatsetup tst_downloadsetup tst_securitysetup tst_cacheclearer)
    vmx_add_qtest(NAME ${_optb_test}
      SOURCES ${_opt}/${_optb_test}.cpp ${_opt}/pagequestions.h ${_opt}/transfersdouble.h
      LIBS vmx_options SQLite::SQLite3)
    if(TARGET ${_optb_test})
      target_include_directories(${_optb_test} PRIVATE ${_opt} ${CMAKE_CURRENT_LIST_DIR})
    endif()
  endforeach()
  # The Chat and Security pages and the cache clearing in the real main
  # window on two loopback servers.
  function(_vmx_add_generalpages_live_test)
    if(TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
      vmx_add_qtest(NAME tst_generalpageslive
        SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/options/tst_generalpageslive.cpp
                ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/options/pagequestions.h
        LIBS vmx_options vmx_chat vmx_serverview_testsupport vmx_loopbackserver)
      if(TARGET tst_generalpageslive)
        target_include_directories(tst_generalpageslive PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/options
          ${CMAKE_CURRENT_FUNCTION_LIST_DIR} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/chat)
      endif()
    endif()
  endfunction()
  cmake_language(DEFER CALL _vmx_add_generalpages_live_test)
  # --- presets, Messages, Notifications, subscriptions and Whisper: tests go here
  foreach(_optc_test tst_statusmodel tst_whispersetup tst_notificationseventtree tst_notificationssetup
                     tst_messagessetup tst_optionshostile)
    vmx_add_qtest(NAME ${_optc_test} SOURCES ${_opt}/${_optc_test}.cpp ${_opt}/settingsfolder.h
      LIBS vmx_options SQLite::SQLite3)
    if(TARGET ${_optc_test})
      target_include_directories(${_optc_test} PRIVATE ${_opt} ${CMAKE_CURRENT_LIST_DIR})
    endif()
  endforeach()
  # The subscriptions dialog and the Messages page in the real main window
  # on the loopback server (the server view's test support is defined by a
  # file read after this one).
  function(_vmx_add_presets_live_test)
    if(TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
      vmx_add_qtest(NAME tst_presetsandsubscriptionslive
        SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/options/tst_presetsandsubscriptionslive.cpp
        LIBS vmx_options vmx_chat vmx_serverview_testsupport vmx_loopbackserver)
      if(TARGET tst_presetsandsubscriptionslive)
        target_include_directories(tst_presetsandsubscriptionslive PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/options
          ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/chat)
        if(TARGET vmx_default_icons)
          add_dependencies(tst_presetsandsubscriptionslive vmx_default_icons)
        endif()
      endif()
    endif()
  endfunction()
  cmake_language(DEFER CALL _vmx_add_presets_live_test)
  # The test play opens a playback device of the file backend.
  if(TARGET tst_notificationssetup AND TARGET soundbackend_file)
    add_dependencies(tst_notificationssetup soundbackend_file)
  endif()
endif()
