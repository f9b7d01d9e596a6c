# Tests of the plug-in host. Each case gets its own folder laid out like a
# program folder ("<case>/plugins/*.so"); the plug-ins are one source built
# once per file with the definitions that make it behave as the case needs.
if(NOT TARGET vmx_pluginsupport)
  return()
endif()
set(VMX_PLUGINTEST_DIR ${CMAKE_CURRENT_LIST_DIR}/pluginsupport)
set(VMX_PLUGINTEST_ROOT ${CMAKE_CURRENT_BINARY_DIR}/pluginsupport_cases)

# vmx_pluginsupport_test_plugin(<case> <file name without .so> [definitions...])
function(vmx_pluginsupport_test_plugin case file)
  string(MAKE_C_IDENTIFIER "vmxtp_${case}_${file}" target)
  add_library(${target} MODULE ${VMX_PLUGINTEST_DIR}/testplugin.cpp)
  target_include_directories(${target} PRIVATE
    ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
  target_compile_definitions(${target} PRIVATE ${ARGN})
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME ${file}
    LIBRARY_OUTPUT_DIRECTORY ${VMX_PLUGINTEST_ROOT}/${case}/plugins)
  set_property(GLOBAL APPEND PROPERTY VMX_PLUGINTEST_PLUGINS ${target})
endfunction()

if(VMX_BUILD_TESTS AND NOT VMX_FUZZ)
  # File names: which load and which are builds for the other width.
  foreach(f libfoo_linux_amd64 foo_x64 foo Foo_WIN32 foo_linux_x86 foo32 foo_win32 foox86)
    vmx_pluginsupport_test_plugin(names ${f} TP_ID="${f}" TP_AUTOLOAD=1)
  endforeach()
  # Load outcomes.
  vmx_pluginsupport_test_plugin(outcomes nodesc TP_ID="nodesc" TP_NO_DESCRIPTION)
  vmx_pluginsupport_test_plugin(outcomes api18 TP_ID="api18" TP_API_VERSION=18)
  vmx_pluginsupport_test_plugin(outcomes api20 TP_ID="api20" TP_API_VERSION=20)
  vmx_pluginsupport_test_plugin(outcomes initm2 TP_ID="initm2" TP_INIT_RESULT=-2)
  vmx_pluginsupport_test_plugin(outcomes init1 TP_ID="init1" TP_INIT_RESULT=1)
  vmx_pluginsupport_test_plugin(outcomes info TP_ID="info" TP_AUTOLOAD=1)
  vmx_pluginsupport_test_plugin(outcomes new TP_ID="new")
  vmx_pluginsupport_test_plugin(outcomes auto TP_ID="auto" TP_AUTOLOAD=1)
  vmx_pluginsupport_test_plugin(outcomes vocamesh_control_plugin TP_ID="control"
    "TP_NAME=\"Vocamesh 3 control plugin\"")
  # Two plug-ins side by side: order, results, keywords, menus, hotkeys.
  vmx_pluginsupport_test_plugin(pair a TP_ID="a" TP_AUTOLOAD=1 TP_KEYWORD="kw" TP_MENUS TP_HOTKEYS
    "TP_INFO_TITLE=\"[b]A[/b]\"")
  vmx_pluginsupport_test_plugin(pair b TP_ID="b" TP_AUTOLOAD=1 TP_KEYWORD="kw" TP_TEXT_RESULT=1
    "TP_INFO_TITLE=\"\"")
  # Against the loopback server.
  vmx_pluginsupport_test_plugin(e2e e TP_ID="e" TP_AUTOLOAD=1)
  vmx_pluginsupport_test_plugin(e2e f TP_ID="f" TP_AUTOLOAD=1)
  # Audio-thread walks.
  vmx_pluginsupport_test_plugin(threads t TP_ID="t" TP_AUTOLOAD=1 TP_LOG_IN_HOOK)
  # One written in C: the headers must stay plain C.
  add_library(vmxtp_c_cplugin MODULE ${VMX_PLUGINTEST_DIR}/cplugin.c)
  target_include_directories(vmxtp_c_cplugin PRIVATE
    ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
  set_target_properties(vmxtp_c_cplugin PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME cplugin
    C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF
    LIBRARY_OUTPUT_DIRECTORY ${VMX_PLUGINTEST_ROOT}/c/plugins)
  target_compile_options(vmxtp_c_cplugin PRIVATE -pedantic -Werror)
  set_property(GLOBAL APPEND PROPERTY VMX_PLUGINTEST_PLUGINS vmxtp_c_cplugin)
endif()

get_property(_vmx_plugintest_plugins GLOBAL PROPERTY VMX_PLUGINTEST_PLUGINS)

function(vmx_pluginsupport_qtest name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  set(labels)
  if(P_LABELS)
    set(labels LABELS ${P_LABELS})
  endif()
  vmx_add_qtest(NAME ${name}
    SOURCES ${P_SOURCES} ${VMX_PLUGINTEST_DIR}/pluginsupporttesting.cpp ${VMX_PLUGINTEST_DIR}/pluginsupporttesting.h
    LIBS vmx_pluginsupport ${P_LIBS}
    ${labels})
  if(TARGET ${name})
    # The plug-ins find the journal in the executable.
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    target_compile_definitions(${name} PRIVATE VMX_TEST_PLUGIN_ROOT="${VMX_PLUGINTEST_ROOT}")
    target_include_directories(${name} PRIVATE ${VMX_PLUGINTEST_DIR})
    add_dependencies(${name} ${_vmx_plugintest_plugins})
  endif()
endfunction()

vmx_pluginsupport_qtest(test_pluginsupport
  SOURCES ${VMX_PLUGINTEST_DIR}/test_pluginsupport.cpp)
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_pluginsupport_qtest(test_pluginsupport_e2e
    SOURCES ${VMX_PLUGINTEST_DIR}/test_pluginsupport_e2e.cpp
    LIBS vmx_loopbackserver)
endif()
vmx_pluginsupport_qtest(test_pluginsupport_threads
  SOURCES ${VMX_PLUGINTEST_DIR}/test_pluginsupport_threads.cpp
  LABELS tsan)
