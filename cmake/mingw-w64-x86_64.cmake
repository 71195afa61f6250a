# 64-bit Windows, cross-built with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix). The programs it builds run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WINGLORE_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model: GoogleTest needs its threads.
set(CMAKE_C_COMPILER ${WINGLORE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WINGLORE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${WINGLORE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WINGLORE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and the thread library linked in: a sysop copies
# one .exe, with no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# ctest runs the Windows programs through Wine, in a prefix of the build's.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run)
