# A second build of the program whose app URL does not parse, made by a CTest fixture, for the test that set-up
# refuses it. Only the program is built there. The port is what breaks it: the course host of the access rules
# is taken from the same text, so a broken host would already stop the configuration record's construction.
set(lw_bad_url_dir ${CMAKE_BINARY_DIR}/e2e-bad-url)
add_test(NAME e2e.shell_bad_url_build
  COMMAND sh -c "\"$0\" -S \"$1\" -B \"$2\" -G \"$3\" -DCMAKE_BUILD_TYPE=\"$4\" -DLANTERNWELL_SANITIZE=\"$5\" \
-DLANTERNWELL_APP_URL='https://lanternwell.example:99999' -DLANTERNWELL_BUILD_TESTS=OFF -DLANTERNWELL_BUILD_BENCH=OFF \
&& \"$0\" --build \"$2\" --target lanternwell"
    ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR} ${lw_bad_url_dir} ${CMAKE_GENERATOR} "${CMAKE_BUILD_TYPE}"
    "${LANTERNWELL_SANITIZE}")
set_tests_properties(e2e.shell_bad_url_build PROPERTIES
  LABELS e2e
  TIMEOUT 1800
  FIXTURES_SETUP lw_bad_url_build)
if(TEST e2e.shell_bad_url)
  set_tests_properties(e2e.shell_bad_url PROPERTIES FIXTURES_REQUIRED lw_bad_url_build)
  set_property(TEST e2e.shell_bad_url APPEND PROPERTY ENVIRONMENT "LANTERNWELL_BAD_URL_BIN=${lw_bad_url_dir}/lanternwell")
endif()
