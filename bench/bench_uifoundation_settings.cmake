# Settings store: single reads and writes and a 1,000-row bulk fill through
# SettingsDatabase against the same statements through the SQLite C
# interface (printed as ratios).
if(VMX_HAVE_QT AND TARGET vmx_uifoundation AND TARGET SQLite::SQLite3)
  vmx_add_benchmark(NAME bench_uifoundation_settings
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/uifoundation/settings_bench.cpp
    LIBS vmx_uifoundation SQLite::SQLite3)
endif()
