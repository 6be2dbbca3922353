# Cross-build for 64-bit Windows on Debian with mingw-w64 (package
# g++-mingw-w64-x86-64-posix); tests run through Wine.
#
# The -posix compilers use the winpthreads threading model: the -win32 ones
# lack std::thread, std::mutex and friends in GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything from the toolchain (libstdc++, libgcc, winpthread) goes into
# the exe: it runs with no DLL beside it, only the system's own. -static is
# what pulls winpthread in statically; the other two alone leave
# libwinpthread-1.dll as an import.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Lets ctest and gtest_discover_tests start test exes, through a script that
# keeps Wine's own lingering processes off CTest's pipes. A persistent
# wineserver (wineserver -p, see wine-session.sh) makes each start cheap.
find_program(WINE_EXECUTABLE NAMES wine REQUIRED)
find_program(BASH_EXECUTABLE NAMES bash REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${BASH_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/run-under-wine.sh)
