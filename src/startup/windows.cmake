# The Windows programs, cross-built: build-win/quenletsh.exe (console, Tcl without Tk),
# build-win/quenlet.exe (the runtime: GUI subsystem, core archive appended) and
# build-win/quenlet-wrap.exe. The core archives are written by the Linux build's quenletsh
# (QUENLET_HOST_BUILD, by default build/ in the source tree), which is built first.
set(QUENLET_HOST_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH
  "the Linux build whose quenletsh writes the Windows programs' archives")
set(host_shell ${QUENLET_HOST_BUILD}/quenletsh)
if(NOT EXISTS ${host_shell})
  message(FATAL_ERROR "the Windows build needs the Linux build's quenletsh: ${host_shell} (build it first)")
endif()

# The loaders' places (extension_paths.h, as on Linux): Itcl's DLL in the archive, else the
# DLL of the cross-built dependencies by the drive Wine gives the Linux root (quenletsh.exe
# under Wine, tests). This build has no Thread library (see LoadThreadCmd).
set(QUENLET_MULTIARCH i686-w64-mingw32)
set(QUENLET_ITCL_MEMBER lib/itcl/itcl34.dll)
set(QUENLET_THREAD_MEMBER "")
set(QUENLET_SYSTEM_ITCL_LIBRARY "Z:${QUENLET_ITCL_DLL}")
set(QUENLET_SYSTEM_THREAD_LIBRARY "")
set(QUENLET_THREAD_LIBRARY_NAME "")
set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(extension_paths.h.in ${generated_dir}/startup/extension_paths.h @ONLY)

add_library(quenlet_startup STATIC
  quenlet_init.cpp runtime_commands.cpp shared_extension.cpp memory_file_none.cpp tclx_system.cpp
  system_command_windows.cpp tk_shims.cpp tool_commands.cpp terminal_windows.cpp)
target_include_directories(quenlet_startup PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/.. ${generated_dir})
target_compile_definitions(quenlet_startup PRIVATE QUENLET_VERSION="${PROJECT_VERSION}")
target_link_libraries(quenlet_startup PUBLIC quenlet_common Quenlet::Tk)
# Quenlet_Init brings in every subsystem; quenlet::loadStowage the writers.
target_link_libraries(quenlet_startup PUBLIC
  quenlet_balevfs quenlet_commands quenlet_zvfs quenlet_stowage quenlet_windows quenlet_formats)

add_library(quenlet_boot STATIC boot.cpp platform_windows.cpp)
target_link_libraries(quenlet_boot PUBLIC quenlet_startup quenlet_command_line)

add_executable(quenletsh quenletsh_main.cpp)
target_link_libraries(quenletsh PRIVATE quenlet_startup)
# Its Tcl library unless TCL_LIBRARY says otherwise: the cross-built one, by Wine's drive Z:.
target_compile_definitions(quenletsh PRIVATE QUENLET_DEFAULT_TCL_LIBRARY="Z:${QUENLET_TCL_SCRIPT_DIR}")
set_target_properties(quenletsh PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Tk's resources (cursors, icons) belong in a program that links Tk statically.
add_executable(quenlet_bare WIN32 quenlet_main_windows.cpp quenlet.rc)
target_include_directories(quenlet_bare PRIVATE ${TK_RESOURCE_DIR})
target_link_libraries(quenlet_bare PRIVATE quenlet_boot)
set_target_properties(quenlet_bare PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
quenlet_compact_executable(quenlet_bare)
set_property(SOURCE quenlet.rc APPEND PROPERTY OBJECT_DEPENDS
  ${TK_RESOURCE_DIR}/tk_base.rc ${CMAKE_CURRENT_SOURCE_DIR}/quenlet.exe.manifest)

# The core: the Windows script libraries of Tcl and Tk, Tile, the Itcl DLL, the Thread index
# (whose loader explains that this build has none), the writer scripts and boot.tcl (last).
set(script_dir ${CMAKE_CURRENT_SOURCE_DIR}/tcl)
include(${CMAKE_CURRENT_SOURCE_DIR}/runtime_programs.cmake)
quenlet_runtime_programs(.exe ${host_shell} ${host_shell}
  ${QUENLET_TCL_SCRIPT_DIR} lib/tcl
  ${QUENLET_TCL_MODULE_DIR} lib/tcl/tcl8
  ${QUENLET_TK_SCRIPT_DIR} lib/tk
  ${script_dir}/pkgIndex_tile.tcl lib/tile/pkgIndex.tcl
  ${QUENLET_ITCL_SCRIPT_DIR}/itcl.tcl lib/itcl/itcl.tcl
  ${QUENLET_ITCL_DLL} ${QUENLET_ITCL_MEMBER}
  ${script_dir}/pkgIndex_itcl.tcl lib/itcl/pkgIndex.tcl
  ${script_dir}/pkgIndex_thread.tcl lib/thread/pkgIndex.tcl
  ${PROJECT_SOURCE_DIR}/lib/stowage lib/stowage
  ${script_dir}/boot.tcl boot.tcl)
