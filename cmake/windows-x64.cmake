# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix-threads compilers, which
# std::thread and std::mutex need). Used for Qt itself and for this project:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x64.cmake \
#         -DCMAKE_PREFIX_PATH=<Qt for Windows>
# scripts/windows does all of it. With wine installed, ctest runs the test programs under wine
# (the build's wine-run, made by cmake/WindowsDeps.cmake).
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZARN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZARN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARN_MINGW}-windres)
set(CMAKE_AR ${ZARN_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZARN_MINGW}-ranlib CACHE FILEPATH "")

# Libraries and packages come from the mingw sysroot and from the prefixes given (Qt); the
# programs that run during the build (moc, rcc, uic) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${ZARN_MINGW})
if(CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
