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

# Qt 6 for the user interface. The library half builds without it, so a
# machine without Qt still builds and tests everything below the interface.
find_package(Qt6 6.4 QUIET COMPONENTS Core Sql Widgets Network Svg DBus Test)
if(Qt6_FOUND)
  set(VMX_HAVE_QT ON)
else()
  set(VMX_HAVE_QT OFF)
  message(WARNING "Qt 6 not found: the user interface is not built (run scripts/install-deps)")
endif()
find_package(SQLite3 QUIET)
find_program(VMX_XVFB_PROGRAM Xvfb)
