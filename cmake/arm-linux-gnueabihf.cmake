# 32-bit ARM with hardware floating point (Debian's armhf: ARMv7 and up, the
# 32-bit Raspberry Pi OS on a Pi 2, 3, 4 or 5), cross-built with Debian's
# g++-arm-linux-gnueabihf. The programs it builds run here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(WINGLORE_TARGET_TRIPLET arm-linux-gnueabihf)
# Debian's name for the processor, in the package's name and control file.
set(WINGLORE_DEBIAN_ARCHITECTURE armhf)
set(CMAKE_C_COMPILER ${WINGLORE_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${WINGLORE_TARGET_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${WINGLORE_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run on Debian's own armhf libraries (libc6:armhf and
# libstdc++6:armhf, with `dpkg --add-architecture armhf`), as on a Pi.
# Under qemu with the cross compiler's copies instead
# (-L /usr/arm-linux-gnueabihf), a child process of a test hangs or crashes
# right after fork.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
