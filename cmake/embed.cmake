# lw_embed_file(<target> <qualified::symbol> <file>): adds to <target> a generated source that defines
# `extern const std::string_view <symbol>` over the bytes of <file>, regenerated whenever the file changes.
function(lw_embed_file target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" stem "${symbol}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/embedded
    COMMAND lw_embed ${abs} ${out} ${symbol}
    DEPENDS lw_embed ${abs}
    COMMENT "Embedding ${file}"
    VERBATIM)
  # Every generated file names its bytes alike, and a batch of them in one translation unit would clash; alone,
  # an array of bytes costs the compiler next to nothing anyway.
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${out})
endfunction()
