# Hotkeys: one key press and release through the key bindings manager's
# poll, and its discard question, against bare loops over the same keys.
if(TARGET vmx_hotkeys)
  vmx_add_benchmark(NAME bench_hotkeys
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkeys/bench_hotkeys.cpp
    LIBS vmx_hotkeys)
endif()

# The hotkey dialog's action tree filtered through its proxy against a plain
# recursive QSortFilterProxyModel.
if(TARGET vmx_hotkeys)
  vmx_add_benchmark(NAME bench_hotkeystree
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkeys/bench_hotkeystree.cpp
    LIBS vmx_hotkeys)
endif()

# XTest key presses through the X11 backend, the key bindings manager and
# the queued delivery to the main thread, against a bare XInput 2 loop on
# the same events; starts a private Xvfb of its own.
if(TARGET vmx_hotkeys)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VMX_XTST_BENCH IMPORTED_TARGET xtst xi x11)
  endif()
  if(VMX_XTST_BENCH_FOUND)
    vmx_add_benchmark(NAME bench_hotkeyslatency
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkeys/bench_hotkeyslatency.cpp
      LIBS vmx_hotkeys PkgConfig::VMX_XTST_BENCH)
  endif()
endif()
