# libdeflate: whole-buffer deflate, linked statically so that the programs need no shared
# library beyond the system's. Provides the imported target Quenlet::Deflate. Linux takes
# Debian's libdeflate-dev; the Windows build takes the copy tools/windows-deps.sh cross-built
# into its cache (found through CMAKE_FIND_ROOT_PATH).
find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_library(LIBDEFLATE_STATIC_LIBRARY libdeflate.a REQUIRED)
add_library(Quenlet::Deflate INTERFACE IMPORTED)
target_include_directories(Quenlet::Deflate INTERFACE ${LIBDEFLATE_INCLUDE_DIR})
target_link_libraries(Quenlet::Deflate INTERFACE ${LIBDEFLATE_STATIC_LIBRARY})
