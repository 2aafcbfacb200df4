# Cross toolchain for 64-bit Windows: Debian's mingw-w64 with the posix thread model.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# libpng and libjpeg are cross-built by scripts/setup into this prefix.
if(DEFINED ENV{PLAYER_WIN64_DEPS})
  set(PLAYER_WIN64_DEPS $ENV{PLAYER_WIN64_DEPS})
else()
  set(PLAYER_WIN64_DEPS $ENV{HOME}/.cache/player-deps/win64-current)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${PLAYER_WIN64_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: the programs must run without DLLs beside them.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
