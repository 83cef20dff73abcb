# Static Tcl and Tk for the Windows programs, from tools/windows-deps.sh's cache
# (QUENLET_WINDOWS_DEPS): the same imported targets as on Linux, Quenlet::Tcl and Quenlet::Tk,
# plus Tk's resources (TK_RESOURCE_DIR) and the Itcl DLL with its scripts.
set(deps ${QUENLET_WINDOWS_DEPS})
if(NOT deps OR NOT EXISTS ${deps}/complete)
  message(FATAL_ERROR "QUENLET_WINDOWS_DEPS must name the cache that tools/windows-deps.sh prints")
endif()

# Every path found below names the cache. When the cache changes (new sources or a new recipe),
# forget what was found in the old one, so that nothing mixes the two.
if(QUENLET_WINDOWS_DEPS_USED AND NOT QUENLET_WINDOWS_DEPS_USED STREQUAL deps)
  get_cmake_property(cached CACHE_VARIABLES)
  foreach(variable IN LISTS cached)
    get_property(value CACHE ${variable} PROPERTY VALUE)
    string(FIND "${value}" "${QUENLET_WINDOWS_DEPS_USED}" at)
    if(at GREATER_EQUAL 0)
      unset(${variable} CACHE)
    endif()
  endforeach()
endif()
set(QUENLET_WINDOWS_DEPS_USED ${deps} CACHE INTERNAL "the dependency cache the found paths name")

# Tcl's and Tk's headers declare their functions for a static library only with STATIC_BUILD.
add_compile_definitions(STATIC_BUILD LZMA_API_STATIC)
# The static libtcl86.a holds the registry and dde packages and zlib as well.
find_library(TCL_STATIC_LIBRARY NAMES tcl86s tcl86 PATHS ${deps}/lib NO_DEFAULT_PATH REQUIRED)
find_library(TK_STATIC_LIBRARY NAMES tk86s tk86 PATHS ${deps}/lib NO_DEFAULT_PATH REQUIRED)
# The static Tk calls Tcl through the stub table, as extensions do.
find_library(TCL_STUB_LIBRARY NAMES tclstub86 PATHS ${deps}/lib NO_DEFAULT_PATH REQUIRED)
find_package(Threads REQUIRED)


add_library(Quenlet::Tcl INTERFACE IMPORTED)
target_include_directories(Quenlet::Tcl INTERFACE
  ${deps}/include ${deps}/include/tcl-private/generic ${deps}/include/tcl-private/win)
target_link_libraries(Quenlet::Tcl INTERFACE
  ${TCL_STATIC_LIBRARY} Threads::Threads
  netapi32 kernel32 user32 advapi32 userenv ws2_32)

# zlib: the copy compiled into libtcl86.a comes first; mingw-w64's static zlib
# (libz-mingw-w64-dev, the same release) adds only what Tcl leaves out, the gz* file functions.
find_path(ZLIB_INCLUDE_DIR zlib.h REQUIRED)
find_library(ZLIB_STATIC_LIBRARY libz.a REQUIRED)
add_library(ZLIB::ZLIB INTERFACE IMPORTED)
target_include_directories(ZLIB::ZLIB INTERFACE ${ZLIB_INCLUDE_DIR})
target_link_libraries(ZLIB::ZLIB INTERFACE Quenlet::Tcl ${ZLIB_STATIC_LIBRARY})

add_library(Quenlet::Tk INTERFACE IMPORTED)
target_include_directories(Quenlet::Tk INTERFACE
  ${deps}/include/tk-private/generic ${deps}/include/tk-private/win ${deps}/include/tk-private/xlib)
target_link_libraries(Quenlet::Tk INTERFACE
  ${TK_STATIC_LIBRARY} ${TCL_STUB_LIBRARY} Quenlet::Tcl
  gdi32 comdlg32 imm32 comctl32 shell32 uuid ole32 oleaut32 user32)

set(TK_RESOURCE_DIR ${deps}/share/tk-rc)
find_path(QUENLET_TCL_SCRIPT_DIR init.tcl PATHS ${deps}/lib/tcl8.6 NO_DEFAULT_PATH REQUIRED)
find_path(QUENLET_TCL_MODULE_DIR 8.5 PATHS ${deps}/lib/tcl8 NO_DEFAULT_PATH REQUIRED)
find_path(QUENLET_TK_SCRIPT_DIR tk.tcl PATHS ${deps}/lib/tk8.6 NO_DEFAULT_PATH REQUIRED)
file(GLOB itcl_dirs ${deps}/lib/itcl3*)
find_path(QUENLET_ITCL_SCRIPT_DIR itcl.tcl PATHS ${itcl_dirs} NO_DEFAULT_PATH REQUIRED)
find_file(QUENLET_ITCL_DLL NAMES itcl34.dll PATHS ${itcl_dirs} NO_DEFAULT_PATH REQUIRED)
