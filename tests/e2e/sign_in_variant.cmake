# A variant of the program whose sign-in goes to the tests' local OpenID Connect provider instead of Google. It
# bakes the provider's address in, so its port is fixed here; the test runs in a private network namespace, where
# that port is always free. The secret reaches the variant the way a copied one can: with a byte-order mark in
# front and a line break after it, which the shell has to trim away.
set(lw_sign_in_port 47815)
set(lw_sign_in_issuer "http://127.0.0.1:${lw_sign_in_port}")
set(lw_sign_in_client_id "lanternwell-e2e-client.apps.example")
# 35 characters, like the real one.
set(lw_sign_in_secret "LW-e2e-0123456789-abcdefghijklmnopq")

function(lw_sign_in_variant)
  string(ASCII 239 187 191 byte_order_mark)
  set(LANTERNWELL_CLIENT_SECRET "${byte_order_mark}${lw_sign_in_secret}\n")
  set(LANTERNWELL_CLIENT_ID "${lw_sign_in_client_id}")
  set(LANTERNWELL_AUTH_ENDPOINT "${lw_sign_in_issuer}/authorize")
  set(LANTERNWELL_TOKEN_ENDPOINT "${lw_sign_in_issuer}/token")
  set(LANTERNWELL_REVOKE_ENDPOINT "${lw_sign_in_issuer}/revoke")
  set(LANTERNWELL_ISSUER "${lw_sign_in_issuer}")
  lw_build_settings(lw_build_settings_e2e_sign_in ${CMAKE_CURRENT_BINARY_DIR}/generated-sign-in)
  lw_program_variant(lanternwell-e2e-sign-in lw_build_settings_e2e_sign_in)
endfunction()
lw_sign_in_variant()

set_property(TEST e2e.sign-in APPEND PROPERTY ENVIRONMENT
  "LANTERNWELL_SIGN_IN_BIN=$<TARGET_FILE:lanternwell-e2e-sign-in>"
  "LW_SIGN_IN_PORT=${lw_sign_in_port}"
  "LW_SIGN_IN_CLIENT_ID=${lw_sign_in_client_id}"
  "LW_SIGN_IN_SECRET=${lw_sign_in_secret}")
