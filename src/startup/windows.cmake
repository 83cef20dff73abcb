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
set_property(SOURCE quenlet.rc APPEND PROPERTY OBJECT_DEPENDS
  ${TK_RESOURCE_DIR}/tk_base.rc ${CMAKE_CURRENT_SOURCE_DIR}/quenlet.exe.manifest)

# The core: the Windows script libraries of Tcl and Tk, Tile, the Itcl DLL, the Thread index
# (whose loader explains that this build has none), the writer scripts and boot.tcl (last).
set(script_dir ${CMAKE_CURRENT_SOURCE_DIR}/tcl)
set(core_pairs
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
list(JOIN core_pairs " " core_text)
set(core_list ${CMAKE_CURRENT_BINARY_DIR}/core_members.txt)
file(WRITE ${core_list}.in "${core_text}\n")
configure_file(${core_list}.in ${core_list} COPYONLY)
file(GLOB stowage_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lib/stowage/*)
set(host_shell_with_library ${CMAKE_COMMAND} -E env TCLLIBPATH=${PROJECT_SOURCE_DIR}/lib ${host_shell})
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/quenlet.exe
  COMMAND ${CMAKE_STRIP} --strip-debug -o ${CMAKE_CURRENT_BINARY_DIR}/quenlet_stripped.exe $<TARGET_FILE:quenlet_bare>
  COMMAND ${host_shell_with_library} ${script_dir}/build_runtime.tcl ${CMAKE_BINARY_DIR}/quenlet.exe
          ${CMAKE_CURRENT_BINARY_DIR}/quenlet_stripped.exe ${core_list}
  DEPENDS quenlet_bare ${host_shell} ${script_dir}/build_runtime.tcl ${script_dir}/boot.tcl
          ${script_dir}/pkgIndex_tile.tcl ${script_dir}/pkgIndex_itcl.tcl ${script_dir}/pkgIndex_thread.tcl
          ${core_list} ${stowage_scripts}
  COMMENT "Appending the core archive: quenlet.exe"
  VERBATIM)
add_custom_target(quenlet_runtime ALL DEPENDS ${CMAKE_BINARY_DIR}/quenlet.exe)

# quenlet-wrap.exe: the Windows runtime wrapped with the wrap script as its application.
set(wrap_app ${CMAKE_CURRENT_SOURCE_DIR}/wrap)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/quenlet-wrap.exe
  COMMAND ${host_shell_with_library} ${wrap_app}/main.tcl ${wrap_app} -o ${CMAKE_BINARY_DIR}/quenlet-wrap.exe
          -runtime ${CMAKE_BINARY_DIR}/quenlet.exe
  DEPENDS ${host_shell} ${CMAKE_BINARY_DIR}/quenlet.exe ${wrap_app}/main.tcl ${wrap_app}/quenlet-tool
  COMMENT "Wrapping the wrap tool: quenlet-wrap.exe"
  VERBATIM)
add_custom_target(quenlet_wrap ALL DEPENDS ${CMAKE_BINARY_DIR}/quenlet-wrap.exe)
