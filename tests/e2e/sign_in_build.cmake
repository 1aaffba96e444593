# A build of the program whose sign-in goes to the tests' local OpenID Connect provider instead of Google. The
# build bakes the provider's address in, so its port is fixed here; the test runs in a private network namespace,
# where that port is always free. The secret reaches the build the way a copied one can: with a byte-order mark
# in front and a line break after it, which the shell has to trim away. Made by a CTest fixture; only the program
# is built.
set(lw_sign_in_port 47815)
set(lw_sign_in_issuer "http://127.0.0.1:${lw_sign_in_port}")
set(lw_sign_in_client_id "lanternwell-e2e-client.apps.example")
# 35 characters, like the real one.
set(lw_sign_in_secret "LW-e2e-0123456789-abcdefghijklmnopq")
set(lw_sign_in_dir ${CMAKE_BINARY_DIR}/e2e-sign-in)

add_test(NAME e2e.sign-in_build
  COMMAND sh -c "secret=$(printf '\\357\\273\\277%s\\n.' \"$6\"); secret=\${secret%.}; \
LANTERNWELL_CLIENT_SECRET=\"$secret\" \"$0\" -S \"$1\" -B \"$2\" -G \"$3\" -DCMAKE_BUILD_TYPE=\"$4\" \
-DLANTERNWELL_SANITIZE=\"$5\" -DLANTERNWELL_CLIENT_ID=\"$7\" -DLANTERNWELL_AUTH_ENDPOINT=\"$8/authorize\" \
-DLANTERNWELL_TOKEN_ENDPOINT=\"$8/token\" -DLANTERNWELL_REVOKE_ENDPOINT=\"$8/revoke\" -DLANTERNWELL_ISSUER=\"$8\" \
-DLANTERNWELL_BUILD_TESTS=OFF -DLANTERNWELL_BUILD_BENCH=OFF && \"$0\" --build \"$2\" --target lanternwell"
    ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR} ${lw_sign_in_dir} ${CMAKE_GENERATOR} "${CMAKE_BUILD_TYPE}"
    "${LANTERNWELL_SANITIZE}" "${lw_sign_in_secret}" "${lw_sign_in_client_id}" "${lw_sign_in_issuer}")
set_tests_properties(e2e.sign-in_build PROPERTIES
  LABELS e2e
  TIMEOUT 1800
  FIXTURES_SETUP lw_sign_in_build)

if(TEST e2e.sign-in)
  set_property(TEST e2e.sign-in APPEND PROPERTY FIXTURES_REQUIRED lw_sign_in_build)
  set_property(TEST e2e.sign-in APPEND PROPERTY ENVIRONMENT
    "LANTERNWELL_SIGN_IN_BIN=${lw_sign_in_dir}/lanternwell"
    "LW_SIGN_IN_PORT=${lw_sign_in_port}"
    "LW_SIGN_IN_CLIENT_ID=${lw_sign_in_client_id}"
    "LW_SIGN_IN_SECRET=${lw_sign_in_secret}")
endif()
