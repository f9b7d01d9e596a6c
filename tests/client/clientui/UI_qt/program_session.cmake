# The program as main() composes it (its install functions, the real main
# window) in a normal session against the loopback server, under a private
# X server so the hotkeys' X11 backend runs as it does for a user. The
# program's target is defined after the tests' folders are read.
function(_vmx_add_program_session_test)
if(TARGET vmx_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_normalsession
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_normalsession.cpp
    LIBS vmx_program vmx_loopbackserver
    XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET tst_normalsession)
    add_dependencies(tst_normalsession vmxclient_program)
  endif()
  # The composed main window's toolbar, chat input, transfer window and
  # server editor with one live tab.
  vmx_add_qtest(NAME tst_programwindow
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programwindow.cpp
    LIBS vmx_program vmx_loopbackserver
    XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  # The own client's away state in the window's toggles after the away
  # hotkeys, with one tab and two.
  vmx_add_qtest(NAME tst_programownclient
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programownclient.cpp
    LIBS vmx_program vmx_loopbackserver
    XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  # The window across its tabs: "Add to Bookmarks" before a connection,
  # the disconnect hotkey's close mark, the tool bar's one volume slider.
  vmx_add_qtest(NAME tst_programtabs
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programtabs.cpp
    LIBS vmx_program vmx_loopbackserver
    XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  # "Always stay on top": the windows the program opens belong to the main
  # window before and after the switch, read from the X server.
  find_library(VMX_XCB_LIBRARY xcb)
  if(VMX_XCB_LIBRARY)
    vmx_add_qtest(NAME tst_programontop
      SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programontop.cpp
      LIBS vmx_program vmx_loopbackserver ${VMX_XCB_LIBRARY}
      XVFB
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  endif()
  # Started on the configuration an older version left: the hotkey
  # profiles rebuilt from its backup are converted.
  vmx_add_qtest(NAME tst_programupgrade
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programupgrade.cpp
    LIBS vmx_program
    XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_program_session_test)

# A server tab's questions and notices in the composed program: the
# program's own dialogs, each against a loopback server, under a private X
# server as a user sees them.
function(_vmx_add_program_prompts_test)
if(TARGET vmx_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_programprompts
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programprompts.cpp
    LIBS vmx_program vmx_loopbackserver
    XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET tst_programprompts)
    add_dependencies(tst_programprompts vmxclient_program)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_program_prompts_test)

# The file browser in the composed program: a browser whose tab is closed
# refuses quietly, and a reconnect leaves every control working.
function(_vmx_add_program_filebrowser_test)
if(TARGET vmx_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_programfilebrowser
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programfilebrowser.cpp
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/files/filebrowsertestsupport.h
    LIBS vmx_program vmx_loopbackserver
    XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET tst_programfilebrowser)
    add_dependencies(tst_programfilebrowser vmxclient_program)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_program_filebrowser_test)

# Quitting the composed program: a message box's link, a declined quit and
# what it leaves, the quit with an offline message composer open; once
# through the menu's Quit, once through SIGTERM.
function(_vmx_add_program_quit_tests)
if(TARGET vmx_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  foreach(name tst_programquit tst_programquit_sigterm)
    vmx_add_qtest(NAME ${name}
      SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programquit.cpp
      LIBS vmx_program vmx_loopbackserver
      XVFB
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
    if(TARGET ${name})
      add_dependencies(${name} vmxclient_program)
    endif()
  endforeach()
  if(TARGET tst_programquit_sigterm)
    target_compile_definitions(tst_programquit_sigterm PRIVATE VMX_QUIT_BY_SIGTERM)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_program_quit_tests)

# The composed program quit through the menu while its event loop runs, so
# that the loop returns and the application's end runs as in main().
function(_vmx_add_program_exit_test)
if(TARGET vmx_program)
  vmx_add_qtest(NAME tst_programexit
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programexit.cpp
    LIBS vmx_program
    XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET tst_programexit)
    add_dependencies(tst_programexit vmxclient_program)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_program_exit_test)

# Every window and question of a tab crossed with a lost connection, a
# closed tab and a quit, in the composed program with its real prompts.
# The lost and closed rows run in one process; each quit row ends its
# process, so each is an entry of its own, named by VMX_LIFETIMES_QUIT.
set(VMX_LIFETIME_QUIT_ROWS
  AllClients AllClientsDelete AllClientsMenu BanList BanListRemove BanListMenu BanListHeaderMenu BanDialog BanDialogSavePreset
  BanDialogOverwrite PrivilegeKeys
  PrivilegeKeysDelete Complaints ComplaintsDelete ComplaintsMenu ChannelCreate ChannelCreateNotice ChannelEdit ChannelEditDeleteDelay ChannelDelete FileBrowser
  FileBrowserDelete FileBrowserCreateFolder FileBrowserRename FileBrowserMove Permissions IconViewer Inbox InboxDelete InboxMenu Composer ComposerClose Whisper Sound3D Volume
  ConnectionInfo ServerConnectionInfo VirtualServer VirtualServerReject VirtualServerPassword ServerGroups TreeMenu TabMenu)
function(_vmx_add_program_lifetimes_tests)
if(TARGET vmx_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_programlifetimes
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programlifetimes.cpp
    LIBS vmx_program vmx_loopbackserver
    XVFB
    TIMEOUT 900
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET tst_programlifetimes)
    add_dependencies(tst_programlifetimes vmxclient_program)
    get_test_property(tst_programlifetimes LABELS labels)
    foreach(row ${VMX_LIFETIME_QUIT_ROWS})
      set(name tst_programlifetimes_quit_${row})
      add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-qtest.sh xvfb
               $<TARGET_FILE:tst_programlifetimes> -nocrashhandler quit)
      set_tests_properties(${name} PROPERTIES TIMEOUT 300
        ENVIRONMENT "VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR};VMX_BINARY_DIR=${CMAKE_BINARY_DIR};VMX_TEST_NAME=${name};DBUS_SESSION_BUS_ADDRESS=disabled:;VMX_LIFETIMES_QUIT=${row}")
      if(labels)
        set_tests_properties(${name} PROPERTIES LABELS "${labels}")
      endif()
    endforeach()
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_program_lifetimes_tests)

# The layers the program stacks behind the server view's transfer seam
# pass every transfer call down.
function(_vmx_add_program_transferseam_test)
if(TARGET vmx_program)
  vmx_add_qtest(NAME tst_transferseamlayers
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_transferseamlayers.cpp
    LIBS vmx_program)
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_program_transferseam_test)
