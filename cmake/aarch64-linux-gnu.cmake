# Cross build for 64-bit ARM Linux: Debian's aarch64-linux-gnu compilers and a sysroot of the arm64
# libraries (tools/arm64.sh makes one). Programs the build or the tests run go through qemu-user.
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DZARVOR_ARM64_SYSROOT=/path/to/sysroot
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT ZARVOR_ARM64_SYSROOT)
  set(ZARVOR_ARM64_SYSROOT "$ENV{ZARVOR_ARM64_SYSROOT}")
endif()
if(NOT ZARVOR_ARM64_SYSROOT OR NOT EXISTS "${ZARVOR_ARM64_SYSROOT}/usr/include/SDL2/SDL.h")
  message(FATAL_ERROR "ZARVOR_ARM64_SYSROOT must name a sysroot with the arm64 libraries (bash tools/arm64.sh sysroot makes one)")
endif()
set(ZARVOR_ARM64_SYSROOT "${ZARVOR_ARM64_SYSROOT}" CACHE PATH "Sysroot with the arm64 libraries")
# The checks CMake compiles while configuring read this file again: they need the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZARVOR_ARM64_SYSROOT)

set(CMAKE_SYSROOT "${ZARVOR_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${ZARVOR_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the sysroot's arm64 .pc files, never the machine's own.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR} "${ZARVOR_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${ZARVOR_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ZARVOR_ARM64_SYSROOT}")

# The sample data writers, the demo maker and the tests run on this machine through the emulator,
# which loads the arm64 libraries from the sysroot.
find_program(ZARVOR_QEMU_AARCH64 qemu-aarch64-static)
if(ZARVOR_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${ZARVOR_QEMU_AARCH64};-L;${ZARVOR_ARM64_SYSROOT}")
endif()
