# lw_png_to_rgba: turns the 32 x 32 icon artwork into the default window icon's pixels (see
# src/config/pages.cmake).
pkg_check_modules(LW_GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(lw_png_to_rgba ${CMAKE_CURRENT_LIST_DIR}/png_to_rgba.cpp)
target_link_libraries(lw_png_to_rgba PRIVATE PkgConfig::LW_GDK_PIXBUF)
# Sanitizers would only slow the build down here.
target_compile_options(lw_png_to_rgba PRIVATE -fno-sanitize=all)
target_link_options(lw_png_to_rgba PRIVATE -fno-sanitize=all)
