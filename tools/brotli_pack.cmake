# lw_brotli_pack: compresses the local pages into the page table of the program (see src/config/pages.cmake).
pkg_check_modules(LW_BROTLI_ENC REQUIRED IMPORTED_TARGET libbrotlienc)
add_executable(lw_brotli_pack ${CMAKE_CURRENT_LIST_DIR}/brotli_pack.cpp)
target_link_libraries(lw_brotli_pack PRIVATE PkgConfig::LW_BROTLI_ENC)
# Sanitizers would only slow the build down here.
target_compile_options(lw_brotli_pack PRIVATE -fno-sanitize=all)
target_link_options(lw_brotli_pack PRIVATE -fno-sanitize=all)
