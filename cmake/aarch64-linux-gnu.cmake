# Builds for 64-bit ARM Linux on a Debian machine of another processor, with Debian's
# cross compiler (g++-aarch64-linux-gnu) and the libraries of Debian's arm64 architecture
# installed beside the native ones (dpkg --add-architecture arm64, then libgtest-dev:arm64
# and the like). The built programs and tests run through qemu-aarch64.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 libraries live in /usr/lib/aarch64-linux-gnu beside the native ones, under
# the same root: the compiler finds them there itself, and so does CMake, from the
# compiler's library architecture. pkg-config is told to read only their .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# What is built runs on the arm64 packages' own loader, C library and libstdc++ (libc6
# and libstdc++6 of arm64, which the -dev packages bring). Not on the cross compiler's
# copies in /usr/aarch64-linux-gnu (qemu's -L): those are of another release than the
# arm64 libc6, and a loader of one release with the C library of another hangs a forked
# child.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
