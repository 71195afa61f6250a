# 32-bit ARM with hardware floating point (Debian's armhf: ARMv7 and up, the
# 32-bit Raspberry Pi OS on a Pi 2, 3, 4 or 5), cross-built with Debian's
# g++-arm-linux-gnueabihf. The programs it builds run here under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(WINGLORE_TARGET_TRIPLET arm-linux-gnueabihf)
set(WINGLORE_DEBIAN_ARCHITECTURE armhf)

# The programs run on Debian's own armhf libraries (libc6:armhf and
# libstdc++6:armhf, with `dpkg --add-architecture armhf`), as on a Pi.
# Under qemu with the cross compiler's copies instead
# (-L /usr/arm-linux-gnueabihf), a child process of a test hangs or crashes
# right after fork.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
