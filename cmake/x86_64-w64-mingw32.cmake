# Cross-builds Kestrova for 64-bit Windows with Debian's MinGW-w64 cross compiler (posix threads).
# The C and C++ runtimes and winpthreads are linked statically, so the programs and the plug-in
# need no DLL that Windows itself does not ship. Programs, tests included, run under Wine.
#   cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
#         -DKESTROVA_WINDOWS_DEPS=<prefix of the static image and codec libraries>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# pkg-config finds only the Windows libraries: the static builds and MinGW's zlib. The compiler
# checks read this file again in the same process, and are handed the prefix so that they do not
# set the search path without it.
set(KESTROVA_WINDOWS_DEPS "" CACHE PATH "Prefix of the MinGW builds of libjpeg, libpng and libFLAC")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTROVA_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${KESTROVA_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "${KESTROVA_WINDOWS_DEPS}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# JUCE's CMake files are the build machine's: they hold no compiled code, only the modules' source
# folder and JUCE's build tool (juceaide), which has to run on the build machine.
file(GLOB KESTROVA_HOST_JUCE_DIRS /usr/lib/x86_64-linux-gnu/cmake/JUCE-*)
if(KESTROVA_HOST_JUCE_DIRS)
    list(GET KESTROVA_HOST_JUCE_DIRS 0 JUCE_DIR)
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine64.sh)
