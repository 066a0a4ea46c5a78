# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-build for 64-bit Windows with Debian's MinGW-w64 (the -posix flavour, which has
# std::thread and std::mutex). Programs are linked statically, so they need no MinGW DLLs, and
# run through Wine: ctest and gtest discovery start them with the emulator below.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
