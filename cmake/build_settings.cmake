# Build settings: fixed when the program is built, carried into it by a generated header.
# Nothing of this is read from files or the environment when the program runs.

function(lw_setting_from_env var default doc)
  if(NOT DEFINED CACHE{${var}})
    if(DEFINED ENV{${var}})
      set(${var} "$ENV{${var}}" CACHE STRING "${doc}")
    else()
      set(${var} "${default}" CACHE STRING "${doc}")
    endif()
  endif()
endfunction()

set(LANTERNWELL_APP_URL "https://lanternwell.example" CACHE STRING "Address of the course web application (scheme and host)")
lw_setting_from_env(LANTERNWELL_CLIENT_ID "" "OAuth 2.0 client identifier of the desktop sign-in")
lw_setting_from_env(LANTERNWELL_CLIENT_SECRET "" "OAuth 2.0 client secret of the desktop sign-in (never committed)")
set(LANTERNWELL_AUTH_ENDPOINT "https://accounts.google.com/o/oauth2/v2/auth" CACHE STRING "Sign-in provider: authorization endpoint")
set(LANTERNWELL_TOKEN_ENDPOINT "https://oauth2.googleapis.com/token" CACHE STRING "Sign-in provider: token endpoint")
set(LANTERNWELL_REVOKE_ENDPOINT "https://oauth2.googleapis.com/revoke" CACHE STRING "Sign-in provider: revocation endpoint")
set(LANTERNWELL_ISSUER "https://accounts.google.com" CACHE STRING "Sign-in provider: expected issuer of identity tokens")

# The course host of the capability patterns is the host of the app URL.
if(NOT LANTERNWELL_APP_URL MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://([^/:?#@]+)")
  message(FATAL_ERROR "LANTERNWELL_APP_URL has no host: '${LANTERNWELL_APP_URL}'")
endif()
set(LANTERNWELL_COURSE_HOST "${CMAKE_MATCH_1}")

# The client settings are written verbatim into a double-quoted page-script string, so a value that is not a
# valid body of such a string would break the script or inject code into every page. Only the secret is trimmed
# before use, so only its leading and trailing white space is allowed; the identifier is written in as built, where
# even an outer line break would end the string.
function(lw_refuse_unsafe_client_setting var value)
  if(value MATCHES "[\"\\\\\n\r]")
    message(FATAL_ERROR "${var} must not contain a double quote, a backslash or a line break")
  endif()
endfunction()
lw_refuse_unsafe_client_setting(LANTERNWELL_CLIENT_ID "${LANTERNWELL_CLIENT_ID}")
string(STRIP "${LANTERNWELL_CLIENT_SECRET}" _lw_secret_stripped)
lw_refuse_unsafe_client_setting(LANTERNWELL_CLIENT_SECRET "${_lw_secret_stripped}")

function(lw_cxx_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

foreach(var LANTERNWELL_APP_URL LANTERNWELL_CLIENT_ID LANTERNWELL_CLIENT_SECRET LANTERNWELL_AUTH_ENDPOINT
            LANTERNWELL_TOKEN_ENDPOINT LANTERNWELL_REVOKE_ENDPOINT LANTERNWELL_ISSUER LANTERNWELL_COURSE_HOST)
  lw_cxx_literal(${var}_LITERAL "${${var}}")
endforeach()

set(LANTERNWELL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in ${LANTERNWELL_GENERATED_DIR}/lanternwell/build_settings.hpp @ONLY)
add_library(lw_build_settings INTERFACE)
target_include_directories(lw_build_settings INTERFACE ${LANTERNWELL_GENERATED_DIR})
