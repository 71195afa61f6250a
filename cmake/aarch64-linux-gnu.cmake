# 64-bit ARM (Debian's arm64: 64-bit Raspberry Pi OS on a Pi 3, 4 or 5),
# cross-built with Debian's g++-aarch64-linux-gnu. The programs it builds
# run here under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(WINGLORE_TARGET_TRIPLET aarch64-linux-gnu)
set(WINGLORE_DEBIAN_ARCHITECTURE arm64)

# The programs run on Debian's own arm64 libraries (libc6:arm64 and
# libstdc++6:arm64, with `dpkg --add-architecture arm64`), as on a Pi.
# Under qemu with the cross compiler's copies instead (-L /usr/aarch64-linux-gnu),
# a child process of a test hangs or crashes right after fork.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)

include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
