# Two variants of the program whose app URL is broken. In the first the port is out of range, so the address
# stops set-up. In the second the host holds a space: the course host of the access rules is taken from the same
# text, so there the configuration record's construction fails first, on the start-up thread. Both addresses are
# ones the configure step refuses, so they are passed in unchecked.
function(lw_shell_broken_url_variant name url)
  set(LANTERNWELL_APP_URL "${url}")
  set(LANTERNWELL_APP_URL_UNCHECKED ON)
  lw_build_settings(lw_build_settings_e2e_${name} ${CMAKE_CURRENT_BINARY_DIR}/generated-${name})
  lw_program_variant(lanternwell-e2e-${name} lw_build_settings_e2e_${name})
  string(TOUPPER "${name}" var)
  string(REPLACE "-" "_" var "${var}")
  set_property(TEST e2e.shell_bad_url APPEND PROPERTY ENVIRONMENT
    "LANTERNWELL_${var}_BIN=$<TARGET_FILE:lanternwell-e2e-${name}>")
endfunction()

lw_shell_broken_url_variant(bad-port "https://lanternwell.example:99999")
lw_shell_broken_url_variant(bad-host "https://exa mple.com")
