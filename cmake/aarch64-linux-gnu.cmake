# Cross-builds for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu) against
# the arm64 packages of Debian multiarch; programs, tests included, run under qemu-user-static.
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Packages and libraries are found in the arm64 folders of multiarch (/usr/lib/aarch64-linux-gnu).
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# JUCE's CMake files are the build machine's: they hold no compiled code, only the modules' source
# folder and JUCE's build tool (juceaide), which has to run on the build machine.
file(GLOB KESTROVA_HOST_JUCE_DIRS /usr/lib/x86_64-linux-gnu/cmake/JUCE-*)
if(KESTROVA_HOST_JUCE_DIRS)
    list(GET KESTROVA_HOST_JUCE_DIRS 0 JUCE_DIR)
endif()

# qemu-aarch64-static -L /usr/aarch64-linux-gnu, ending whatever the program leaves behind.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-aarch64.sh)
