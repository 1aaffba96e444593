# Two more builds of the program, made by CTest fixtures, whose app URL is broken; only the program is built in
# each. In the first the port is out of range, so the address stops set-up. In the second the host holds a space:
# the course host of the access rules is taken from the same text, so there the configuration record's
# construction fails first, on the start-up thread. Both addresses are ones the configure step refuses, so they
# are passed in unchecked.
function(lw_shell_broken_url_build name url)
  set(dir ${CMAKE_BINARY_DIR}/e2e-${name})
  add_test(NAME e2e.shell_${name}_build
    COMMAND sh -c "\"$0\" -S \"$1\" -B \"$2\" -G \"$3\" -DCMAKE_BUILD_TYPE=\"$4\" -DLANTERNWELL_SANITIZE=\"$5\" \
-DLANTERNWELL_APP_URL=\"$6\" -DLANTERNWELL_APP_URL_UNCHECKED=ON -DLANTERNWELL_BUILD_TESTS=OFF -DLANTERNWELL_BUILD_BENCH=OFF \
&& \"$0\" --build \"$2\" --target lanternwell"
      ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR} ${dir} ${CMAKE_GENERATOR} "${CMAKE_BUILD_TYPE}"
      "${LANTERNWELL_SANITIZE}" "${url}")
  set_tests_properties(e2e.shell_${name}_build PROPERTIES
    LABELS e2e
    TIMEOUT 1800
    FIXTURES_SETUP lw_${name}_build)
  if(TEST e2e.shell_bad_url)
    set_property(TEST e2e.shell_bad_url APPEND PROPERTY FIXTURES_REQUIRED lw_${name}_build)
    string(TOUPPER "${name}" var)
    string(REPLACE "-" "_" var "${var}")
    set_property(TEST e2e.shell_bad_url APPEND PROPERTY ENVIRONMENT "LANTERNWELL_${var}_BIN=${dir}/lanternwell")
  endif()
endfunction()

lw_shell_broken_url_build(bad-port "https://lanternwell.example:99999")
lw_shell_broken_url_build(bad-host "https://exa mple.com")
