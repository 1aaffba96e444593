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
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${SCRATCH}" -G Ninja
                        -DLANTERNWELL_BUILD_TESTS=OFF -DLANTERNWELL_BUILD_BENCH=OFF ${args}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${SCRATCH}")
if(expect_success)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configure refused a secret with only outer white space:\n${err}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "configure accepted the unsafe setting (${CASE})")
endif()
# CMake wraps its messages, so compare with the line breaks folded away.
string(REGEX REPLACE "[ \n]+" " " folded "${err}")
if(NOT folded MATCHES "must not contain a double quote, a backslash or a line break")
  message(FATAL_ERROR "configure failed for another reason:\n${err}")
endif()
