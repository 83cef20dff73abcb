# Keeps the shipped runtime small: every function and object of our own code sits in a section of
# its own (set for all code in the top-level CMakeLists.txt) so that the linker drops those that
# nothing reaches, and the unwind tables of the static Tcl and Tk stay out
# (cmake/runtime_c_unwind.ld). Each step is taken where the linker accepts it. Relative
# relocations are not packed (DT_RELR would save about 250 kB), because a program linked so
# refuses to start on a C library older than glibc 2.36, and setup programs must start on the
# machines they are given. Sanitizer builds are left as they are: they
# never ship, and their reports unwind through every frame.
include(CheckLinkerFlag)
set(QUENLET_C_UNWIND_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/runtime_c_unwind.ld)
check_linker_flag(CXX "-Wl,-T,${QUENLET_C_UNWIND_SCRIPT}" QUENLET_LINKER_DROPS_C_UNWIND)

function(quenlet_compact_executable target)
  if(QUENLET_SANITIZE OR QUENLET_TSAN)
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  if(QUENLET_LINKER_DROPS_C_UNWIND)
    target_link_options(${target} PRIVATE -Wl,-T,${QUENLET_C_UNWIND_SCRIPT})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QUENLET_C_UNWIND_SCRIPT})
  endif()
endfunction()
