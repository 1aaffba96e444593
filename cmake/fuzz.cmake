# Compiler settings of the fuzz build (LANTERNWELL_FUZZ). Only clang has libFuzzer; Debian's clang 16 with
# libstdc++ 12 needs the concepts level that <expected> tests for, since clang 16 reports an older one.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
  message(FATAL_ERROR "LANTERNWELL_FUZZ needs clang 16 or later (configure with the fuzz preset)")
endif()
add_compile_options(-D__cpp_concepts=202002L -Wno-macro-redefined
                    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
