# Generated parts of lw_config: the page table of the embedded local pages (every file of ui/, compressed with
# brotli by lw_brotli_pack) and the default window icon's pixels (icons/32x32.png, decoded by lw_png_to_rgba).
set(lw_page_folder ${PROJECT_SOURCE_DIR}/ui)
file(GLOB_RECURSE lw_page_files CONFIGURE_DEPENDS ${lw_page_folder}/*)
if(NOT lw_page_files)
  message(FATAL_ERROR "The local page folder ${lw_page_folder} holds no page")
endif()
set(lw_page_table ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_page_table.cpp)
add_custom_command(OUTPUT ${lw_page_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND lw_brotli_pack ${lw_page_table} ${lw_page_folder} ${lw_page_files}
  DEPENDS lw_brotli_pack ${lw_page_files}
  COMMENT "Compressing the local pages"
  VERBATIM)

set(lw_icon_source ${PROJECT_SOURCE_DIR}/icons/32x32.png)
set(lw_icon_pixels ${CMAKE_CURRENT_BINARY_DIR}/generated/default_icon_pixels.cpp)
add_custom_command(OUTPUT ${lw_icon_pixels}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND lw_png_to_rgba ${lw_icon_source} ${lw_icon_pixels}
          lanternwell::config::generated::DEFAULT_WINDOW_ICON_PIXELS 32 32
  DEPENDS lw_png_to_rgba ${lw_icon_source}
  COMMENT "Decoding the default window icon"
  VERBATIM)

target_sources(lw_config PRIVATE ${lw_page_table} ${lw_icon_pixels})
