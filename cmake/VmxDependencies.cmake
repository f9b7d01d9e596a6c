# Imported targets for the system libraries every subsystem may use.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(Boost 1.74 REQUIRED COMPONENTS regex)

# LibTomCrypt with LibTomMath as its big-number back end.
find_library(TOMCRYPT_LIB tomcrypt REQUIRED)
find_library(TOMMATH_LIB tommath REQUIRED)
add_library(vmx::tomcrypt INTERFACE IMPORTED)
target_link_libraries(vmx::tomcrypt INTERFACE ${TOMCRYPT_LIB} ${TOMMATH_LIB})
target_compile_definitions(vmx::tomcrypt INTERFACE LTM_DESC)

pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(SPEEX REQUIRED IMPORTED_TARGET speex)
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(PULSE IMPORTED_TARGET libpulse)

if(VMX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VMX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
