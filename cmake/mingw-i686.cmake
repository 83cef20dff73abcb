# Cross-building the 32-bit Windows programs with Debian's mingw-w64 (i686). The posix thread
# model's compilers give std::mutex and std::thread; the static Tcl/Tk, liblzma and Itcl come
# from tools/windows-deps.sh, whose cache directory is QUENLET_WINDOWS_DEPS (a cache variable
# or the environment variable of that name).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triple i686-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${triple}-strip CACHE FILEPATH "")

if(NOT QUENLET_WINDOWS_DEPS AND DEFINED ENV{QUENLET_WINDOWS_DEPS})
  set(QUENLET_WINDOWS_DEPS $ENV{QUENLET_WINDOWS_DEPS})
endif()
set(QUENLET_WINDOWS_DEPS "${QUENLET_WINDOWS_DEPS}" CACHE PATH "tools/windows-deps.sh's cache directory")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUENLET_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${QUENLET_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers for the cross libraries only.
set(ENV{PKG_CONFIG_LIBDIR} "${QUENLET_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(ENV{PKG_CONFIG_PATH} "")

# Everything static: the programs must need no DLL besides the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# mingw-w64 declares the POSIX thread-safe time functions (localtime_r, gmtime_r) on request.
set(CMAKE_C_FLAGS_INIT "-D_POSIX_THREAD_SAFE_FUNCTIONS")
set(CMAKE_CXX_FLAGS_INIT "-D_POSIX_THREAD_SAFE_FUNCTIONS")
