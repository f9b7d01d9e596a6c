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
