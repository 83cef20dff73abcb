# Keeps the shipped runtime small: every function and object of our own code sits in a section of
# its own (set for all code in the top-level CMakeLists.txt) so that the linker drops those that
# nothing reaches, and on ELF systems the relative relocations of the position-independent
# executable are packed (DT_RELR: a few hundred bytes instead of 24 bytes per pointer in its
# data). Sanitizer builds are left as they are: they never ship.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QUENLET_LINKER_PACKS_RELOCATIONS)

function(quenlet_compact_executable target)
  if(QUENLET_SANITIZE OR QUENLET_TSAN)
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  if(QUENLET_LINKER_PACKS_RELOCATIONS AND NOT WIN32)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
