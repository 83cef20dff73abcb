# The two programs both builds make from the bare runtime: quenlet${suffix}, the bare runtime
# stripped of its symbol table and debug information and with its core archive appended (the members given as pairs of
# source and member name, boot.tcl last: it closes the core), and quenlet-wrap${suffix}, that
# runtime wrapped with the wrap script as its application. `shell` runs the writer scripts (a
# quenletsh of this machine); `shell_depends` is what it is built from.
function(quenlet_runtime_programs suffix shell shell_depends)
  set(script_dir ${CMAKE_CURRENT_SOURCE_DIR}/tcl)
  list(JOIN ARGN " " core_text)
  set(core_list ${CMAKE_CURRENT_BINARY_DIR}/core_members.txt)
  file(WRITE ${core_list}.in "${core_text}\n")
  configure_file(${core_list}.in ${core_list} COPYONLY)
  file(GLOB stowage_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lib/stowage/*)
  # The shell is given the source tree's script library explicitly, so that the steps work from
  # any build directory (Tcl's own guess, <executable>/../lib, holds only for a build directory
  # directly inside the source tree).
  set(shell_with_library ${CMAKE_COMMAND} -E env TCLLIBPATH=${PROJECT_SOURCE_DIR}/lib ${shell})
  set(runtime ${CMAKE_BINARY_DIR}/quenlet${suffix})
  set(stripped ${CMAKE_CURRENT_BINARY_DIR}/quenlet_stripped${suffix})
  add_custom_command(
    OUTPUT ${runtime}
    COMMAND ${CMAKE_STRIP} --strip-all -o ${stripped} $<TARGET_FILE:quenlet_bare>
    COMMAND ${shell_with_library} ${script_dir}/build_runtime.tcl ${runtime} ${stripped} ${core_list}
    DEPENDS ${shell_depends} quenlet_bare ${script_dir}/build_runtime.tcl ${script_dir}/boot.tcl
            ${script_dir}/pkgIndex_tile.tcl ${script_dir}/pkgIndex_itcl.tcl ${script_dir}/pkgIndex_thread.tcl
            ${core_list} ${stowage_scripts}
    COMMENT "Appending the core archive: quenlet${suffix}"
    VERBATIM)
  add_custom_target(quenlet_runtime ALL DEPENDS ${runtime})

  # The wrap tool copies its own runtime and core into the programs it makes.
  set(wrap_app ${CMAKE_CURRENT_SOURCE_DIR}/wrap)
  set(wrap_tool ${CMAKE_BINARY_DIR}/quenlet-wrap${suffix})
  add_custom_command(
    OUTPUT ${wrap_tool}
    COMMAND ${shell_with_library} ${wrap_app}/main.tcl ${wrap_app} -o ${wrap_tool} -runtime ${runtime}
    DEPENDS ${shell_depends} ${runtime} ${wrap_app}/main.tcl ${wrap_app}/quenlet-tool
    COMMENT "Wrapping the wrap tool: quenlet-wrap${suffix}"
    VERBATIM)
  add_custom_target(quenlet_wrap ALL DEPENDS ${wrap_tool})
endfunction()
