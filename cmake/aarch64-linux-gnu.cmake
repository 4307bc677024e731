# Cross build for 64-bit ARM Linux with Debian's cross compiler and multiarch :arm64 packages
# (tools/arm64-deps.sh installs them). Target programs run through qemu user emulation, so
# CTest, test discovery and the tests that start the game all work without binfmt.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Multiarch keeps target libraries beside the host's under /usr; build tools come from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# No QEMU_LD_PREFIX: with the arm64 libc installed qemu finds the target's loader by itself,
# and pairing the cross loader with that libc hangs the first thread start. LeakSanitizer
# cannot run under qemu.
# env replaces itself with qemu, which hands signals on to the program: a test that stops the
# game with a signal reaches it (cmake -E env would keep them).
find_program(BRAMBLE_QEMU qemu-aarch64-static qemu-aarch64 REQUIRED)
find_program(BRAMBLE_ENV env REQUIRED)
# Mesa's llvmpipe compiles shaders at run time, and that code crashes AddressSanitizer under
# qemu; softpipe draws the same windows without it.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${BRAMBLE_ENV} ASAN_OPTIONS=detect_leaks=0 GALLIUM_DRIVER=softpipe ${BRAMBLE_QEMU})
