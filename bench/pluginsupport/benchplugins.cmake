# A bench that loads COUNT copies of one test plug-in (built from
# PLUGIN_SOURCE as <PLUGIN_NAME>1.so ...) from <build>/<ROOT>/plugins; the
# bench finds that folder through the definition ROOT_DEFINE and the loading
# helper under bench/pluginsupport/benchplugins.h.
include_guard(GLOBAL)

function(vmx_add_plugin_bench)
  cmake_parse_arguments(P "" "NAME;ROOT;ROOT_DEFINE;PLUGIN_SOURCE;PLUGIN_TARGET;PLUGIN_NAME;COUNT"
    "SOURCES;LIBS" ${ARGN})
  set(root ${CMAKE_CURRENT_BINARY_DIR}/${P_ROOT})
  vmx_add_benchmark(NAME ${P_NAME} SOURCES ${P_SOURCES} LIBS ${P_LIBS} ${CMAKE_DL_LIBS})
  if(NOT TARGET ${P_NAME})
    return()
  endif()
  target_compile_definitions(${P_NAME} PRIVATE ${P_ROOT_DEFINE}="${root}")
  target_include_directories(${P_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  foreach(i RANGE 1 ${P_COUNT})
    add_library(${P_PLUGIN_TARGET}${i} MODULE ${P_PLUGIN_SOURCE})
    target_include_directories(${P_PLUGIN_TARGET}${i} PRIVATE
      ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
    set_target_properties(${P_PLUGIN_TARGET}${i} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME ${P_PLUGIN_NAME}${i}
      LIBRARY_OUTPUT_DIRECTORY ${root}/plugins)
    add_dependencies(${P_NAME} ${P_PLUGIN_TARGET}${i})
  endforeach()
endfunction()
