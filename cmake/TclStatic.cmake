# Static Tcl and Tk from Debian's tcl8.6-dev and tk8.6-dev, with their private headers.
# Provides the imported targets Quenlet::Tcl (Tcl only) and Quenlet::Tk (Tk on top of Tcl).

if(WIN32)
  include(TclStaticWindows)
  return()
endif()

find_path(TCL_INCLUDE_DIR tcl.h PATHS /usr/include/tcl8.6 REQUIRED NO_DEFAULT_PATH)
find_library(TCL_STATIC_LIBRARY libtcl8.6.a REQUIRED)
find_library(TK_STATIC_LIBRARY libtk8.6.a REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
find_package(X11 REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_library(XSS_LIBRARY Xss REQUIRED)
find_library(XFT_LIBRARY Xft REQUIRED)

add_library(Quenlet::Tcl INTERFACE IMPORTED)
target_include_directories(Quenlet::Tcl INTERFACE
  ${TCL_INCLUDE_DIR} ${TCL_INCLUDE_DIR}/tcl-private/generic ${TCL_INCLUDE_DIR}/tcl-private/unix)
target_link_libraries(Quenlet::Tcl INTERFACE
  ${TCL_STATIC_LIBRARY} ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS} m)

add_library(Quenlet::Tk INTERFACE IMPORTED)
target_include_directories(Quenlet::Tk INTERFACE
  ${TCL_INCLUDE_DIR}/tk-private/generic ${TCL_INCLUDE_DIR}/tk-private/unix)
target_link_libraries(Quenlet::Tk INTERFACE
  ${TK_STATIC_LIBRARY} Quenlet::Tcl
  ${X11_X11_LIB} ${XSS_LIBRARY} ${X11_Xext_LIB} ${XFT_LIBRARY} Fontconfig::Fontconfig Freetype::Freetype)
