# Tests of the program's start-up. Sources live in startup/ beside this file.
set(_startup ${CMAKE_CURRENT_LIST_DIR}/startup)

vmx_add_qtest(NAME startup_test
  SOURCES ${_startup}/tst_startup.cpp ${_startup}/modalanswerer.h LIBS vmx_shell)

# The real program under a private X server.
if(TARGET vmxclient_program)
  vmx_add_qtest(NAME startup_program_test XVFB
    SOURCES ${_startup}/tst_program.cpp ${CMAKE_CURRENT_LIST_DIR}/shell/fakelogind.h LIBS vmx_shell)
  if(TARGET startup_program_test)
    target_include_directories(startup_program_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/shell)
    add_dependencies(startup_program_test vmxclient_program)
    target_compile_definitions(startup_program_test PRIVATE VMX_PROGRAM="$<TARGET_FILE:vmxclient_program>")
    if(TARGET shell_singleinstance_helper)
      add_dependencies(startup_program_test shell_singleinstance_helper)
      target_compile_definitions(startup_program_test PRIVATE
        SHELL_INSTANCE_HELPER="$<TARGET_FILE:shell_singleinstance_helper>")
    endif()
  endif()
endif()

# The start-up sequence itself, in a process of its own (it makes the
# application object).
vmx_add_qtest(NAME startup_run_test
  SOURCES ${_startup}/tst_startuprun.cpp ${_startup}/closedwindow.h LIBS vmx_shell)

# The start-up with an encrypted secrets file and old settings to move.
vmx_add_qtest(NAME startup_secrets_test
  SOURCES ${_startup}/tst_startupsecrets.cpp ${_startup}/modalanswerer.h ${_startup}/closedwindow.h
  LIBS vmx_shell)

vmx_add_qtest(NAME startup_dialogs_test
  SOURCES ${_startup}/tst_dialogs.cpp LIBS vmx_shell)

# The status widget against the loopback server through the real library.
# (The server's target is defined after this folder, so no TARGET check.)
vmx_add_qtest(NAME startup_statuslive_test
  SOURCES ${_startup}/tst_statuslive.cpp ${_startup}/libraryconnection.cpp ${_startup}/libraryconnection.h
  LIBS vmx_shell
  # Logs in to the server it starts as a process, so it is soaked with the
  # tests that link it.
  LABELS live)
if(TARGET startup_statuslive_test)
  add_dependencies(startup_statuslive_test loopbackserver)
  target_compile_definitions(startup_statuslive_test PRIVATE LOOPBACK_SERVER="$<TARGET_FILE:loopbackserver>")
endif()

vmx_add_qtest(NAME startup_statuswidgets_test
  SOURCES ${_startup}/tst_statuswidgets.cpp LIBS vmx_shell)
