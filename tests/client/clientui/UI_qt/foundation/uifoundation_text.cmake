# Icons, tree model base, BBCode and text helpers, file and library helpers:
# Qt tests on the offscreen platform; the library helpers run against the
# loopback test server started as a child process.
set(_uift ${CMAKE_CURRENT_LIST_DIR})

vmx_add_qtest(NAME tst_bbcodetext
  SOURCES ${_uift}/tst_bbcodetext.cpp
  LIBS vmx_uifoundation)

vmx_add_qtest(NAME tst_abstracttreemodel
  SOURCES ${_uift}/tst_abstracttreemodel.cpp
  LIBS vmx_uifoundation Qt6::Test)

vmx_add_qtest(NAME tst_textformat
  SOURCES ${_uift}/tst_textformat.cpp
  LIBS vmx_uifoundation)

vmx_add_qtest(NAME tst_filehelpers
  SOURCES ${_uift}/tst_filehelpers.cpp ${_uift}/prompttestsupport.h
  LIBS vmx_uifoundation)

# The real message boxes of the prompt seam, answered as they show.
vmx_add_qtest(NAME tst_promptseam
  SOURCES ${_uift}/tst_promptseam.cpp
  LIBS vmx_uifoundation)

vmx_add_qtest(NAME tst_iconmanager
  SOURCES ${_uift}/tst_iconmanager.cpp
  LIBS vmx_uifoundation)
# Its scan of the interface's icon names includes the ping widget's, which
# the shell renders into the pack.
if(TARGET tst_iconmanager AND TARGET vmx_shell_icons)
  add_dependencies(tst_iconmanager vmx_shell_icons)
endif()

vmx_add_qtest(NAME tst_clienthelpers
  SOURCES ${_uift}/tst_clienthelpers.cpp
  LIBS vmx_uifoundation)

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_clienthelpers_library
    SOURCES ${_uift}/tst_clienthelpers_library.cpp
    LIBS vmx_uifoundation
    # Logs in to the server it starts as a process (see vmx_live_label).
    LABELS live
    TIMEOUT 300)
  if(TARGET tst_clienthelpers_library)
    add_dependencies(tst_clienthelpers_library loopbackserver)
    target_compile_definitions(tst_clienthelpers_library PRIVATE VMX_LOOPBACK_SERVER="$<TARGET_FILE:loopbackserver>")
  endif()
endif()

vmx_add_qtest(NAME tst_uilog
  SOURCES ${_uift}/tst_uilog.cpp
  LIBS vmx_uifoundation)
