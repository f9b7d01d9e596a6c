# The basic permission page: template detection over 30 groups of 500
# permissions and the modified check after every click, each against a bare
# hash comparison of the same definitions (printed ratios).
if(TARGET vmx_permtemplates)
  vmx_add_benchmark(NAME bench_permtemplates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/permissions/bench_permtemplates.cpp
    LIBS vmx_permtemplates)
endif()
