# Common foundation: logging, error texts, time and timers, text helpers,
# file helpers, the callback worker, the ring buffer, system information,
# BBCode conversion and the platform layer. Crypto sources are added by
# foundation_crypto.cmake.
set(VMX_FOUNDATION_SOURCES
  errorcodes.cpp
)
set(VMX_FOUNDATION_OPTIONAL_SOURCES
  platform/platform_linux.cpp
  log/log.cpp
  log/logbase.cpp
  log/logconsole.cpp
  log/loguser.cpp
  time/customtime.cpp
  time/periodictimedtimer.cpp
  time/timerthread.cpp
  commandtext.cpp
  stringhelp.cpp
  filehelp.cpp
  genericringbuffer.cpp
  asynccallbacks.cpp
  systeminfo.cpp
  bbcode.cpp
  version.cpp
)
foreach(src IN LISTS VMX_FOUNDATION_OPTIONAL_SOURCES)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${src})
    list(APPEND VMX_FOUNDATION_SOURCES ${src})
  endif()
endforeach()
list(TRANSFORM VMX_FOUNDATION_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

get_filename_component(VMX_FOUNDATION_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
add_library(vmx_foundation STATIC ${VMX_FOUNDATION_SOURCES})
target_include_directories(vmx_foundation PUBLIC ${VMX_FOUNDATION_ROOT})
target_link_libraries(vmx_foundation PUBLIC Threads::Threads Boost::boost Boost::regex)
# Assertion lines name source paths relative to the tree root. __FILE__ is
# already relative (-ffile-prefix-map); the root is still cut from a path
# that comes in absolute. Only the log code sees it, so the checkout's path
# stays off every other compile line (and out of the compiler cache's key).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/log/log.cpp PROPERTIES
  COMPILE_DEFINITIONS VMX_SOURCE_ROOT="${VMX_FOUNDATION_ROOT}/")
