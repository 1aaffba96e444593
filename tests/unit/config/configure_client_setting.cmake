# Configures a scratch build with one client setting and expects the configure step to refuse it with the
# settings message, or, for the one safe case, to accept it.
# Run with -DCASE=<name> -DSOURCE_DIR=<tree> -DSCRATCH=<empty folder>.
if(CASE STREQUAL "quote")
  set(args "-DLANTERNWELL_CLIENT_SECRET=abc\"def")
elseif(CASE STREQUAL "backslash")
  set(args "-DLANTERNWELL_CLIENT_ID=abc\\def")
elseif(CASE STREQUAL "inner_line_break")
  set(args "-DLANTERNWELL_CLIENT_SECRET=abc\ndef")
elseif(CASE STREQUAL "id_trailing_line_break")
  # The identifier is written into the script as built, untrimmed, so even an outer line break breaks it.
  set(args "-DLANTERNWELL_CLIENT_ID=abc.apps\n")
elseif(CASE STREQUAL "secret_outer_white_space")
  set(args "-DLANTERNWELL_CLIENT_SECRET= \tabc-def\r\n")
  set(expect_success TRUE)
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../support/configure_scratch.cmake)
lw_configure_scratch(result err settings ${args})
if(expect_success)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configure refused a secret with only outer white space:\n${err}")
  endif()
  return()
endif()
lw_expect_refusal("${result}" "${err}" "the unsafe setting (${CASE})"
                  "must not contain a double quote, a backslash or a line break")
