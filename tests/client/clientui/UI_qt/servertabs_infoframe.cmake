# The info frame: template language, image links and cache, page tables
# against the real library and the loopback server.
set(_sti ${CMAKE_CURRENT_LIST_DIR}/servertabs)
if(TARGET vmx_servertabs)
  vmx_add_qtest(NAME tst_infotemplate
    SOURCES ${_sti}/tst_infotemplate.cpp
    LIBS vmx_servertabs)
  vmx_add_qtest(NAME tst_infoimages
    SOURCES ${_sti}/tst_infoimages.cpp
    LIBS vmx_servertabs)
endif()
# The live page test needs the server view's test doubles, whose file is
# read after this one: it is added at the end of the folder.
set(_sti_dir ${_sti})
function(vmx_add_infoframe_live_test)
set(_sti_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_sti_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
# The shared local web server stands in for the web.
set(_sti_web ${CMAKE_CURRENT_LIST_DIR}/testsupport)
if(TARGET vmx_servertabs AND TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_infoframe_pages
    SOURCES ${_sti_dir}/tst_infoframe_pages.cpp ${_sti_bridge}/bridgetestserver.cpp ${_sti_bridge}/bridgetestserver.h
            ${_sti_web}/httpimageserver.h
    LIBS vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_infoframe_pages)
    target_include_directories(tst_infoframe_pages PRIVATE ${_sti_bridge} ${_sti_sv} ${_sti_web})
    # A plug-in with an info section, from the plug-in host's own test cases.
    target_compile_definitions(tst_infoframe_pages PRIVATE
      VMX_TEST_INFO_PLUGIN="${CMAKE_BINARY_DIR}/tests/client/clientui/pluginsupport_cases/pair/plugins/a.so")
    add_dependencies(tst_infoframe_pages vmxtp_pair_a)
  endif()
  # The same images through the program's wiring: the real main window.
  vmx_add_qtest(NAME tst_infoframe_window
    SOURCES ${_sti_dir}/tst_infoframe_window.cpp
    LIBS vmx_servertabs vmx_loopbackserver)
  if(TARGET tst_infoframe_window)
    target_include_directories(tst_infoframe_window PRIVATE ${_sti_bridge} ${_sti_sv})
  endif()
endif()
endfunction()
cmake_language(DEFER CALL vmx_add_infoframe_live_test)
