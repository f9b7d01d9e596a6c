# The profile listing every server tab and profile menu asks for, over
# 10,000 stored profiles, against the settings table's bare keys and a sort.
if(TARGET vmx_uifoundation)
  vmx_add_benchmark(NAME bench_soundsetup_profiles
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundsetup/bench_profilenames.cpp
    LIBS vmx_uifoundation)
endif()
