# What every cross build for another Debian architecture shares. The
# toolchain file sets CMAKE_SYSTEM_PROCESSOR, WINGLORE_TARGET_TRIPLET (the
# cross compiler's prefix), WINGLORE_DEBIAN_ARCHITECTURE (Debian's name for
# the processor, in the package's name and control file) and
# CMAKE_CROSSCOMPILING_EMULATOR, then includes this.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${WINGLORE_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${WINGLORE_TARGET_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${WINGLORE_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
