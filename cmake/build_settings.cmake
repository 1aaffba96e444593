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

# The course host of the capability patterns is the host of the app URL, with its port when it has one that is
# not the scheme's default: course pages on another port than the default are the course's pages too. The
# window opens the address as it is, so what it cannot mean is refused here rather than opened on a page that the
# access rules do not know. The build checks the host against the program's own URL parser as well
# (tools/course_host_check.cmake).
function(lw_app_url_refuse url why)
  message(FATAL_ERROR "LANTERNWELL_APP_URL '${url}' ${why}")
endfunction()

function(lw_course_host_of url out)
  if(NOT url MATCHES "^([A-Za-z][A-Za-z0-9+.-]*)://([^/?#]*)(.*)$")
    lw_app_url_refuse("${url}" "is not an absolute address with a host, such as https://lanternwell.example")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" scheme)
  set(authority "${CMAKE_MATCH_2}")
  set(rest "${CMAKE_MATCH_3}")
  if(authority MATCHES "@")
    lw_app_url_refuse("${url}" "must not carry user info (a name or password before \"@\")")
  endif()
  if(rest MATCHES "#")
    lw_app_url_refuse("${url}" "must not carry a fragment (\"#...\")")
  endif()
  if(rest MATCHES "[?]")
    lw_app_url_refuse("${url}" "must not carry a query (\"?...\")")
  endif()
  if(NOT rest STREQUAL "" AND NOT rest STREQUAL "/")
    lw_app_url_refuse("${url}" "must not carry a path other than \"/\": the window opens the course's root page")
  endif()
  # The rules admit the course host and its subdomains, and an IP address has none: the URL parser reads a host
  # that ends in a number as an IPv4 address.
  if(authority MATCHES "^\\[" OR authority MATCHES "(^|[.])(0[Xx][0-9A-Fa-f]*|[0-9]+)[.]?(:[0-9]*)?$")
    lw_app_url_refuse("${url}" "names an IP address: the access rules admit the course host and its subdomains, \
so it must be a domain name")
  endif()
  if(NOT authority MATCHES "^([A-Za-z0-9_.-]+)(:([0-9]*))?$")
    lw_app_url_refuse("${url}" "has no host that can be read (write a domain name in its ASCII form, then an \
optional \":\" and port)")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" host)
  set(port "${CMAKE_MATCH_3}")
  string(REGEX REPLACE "^0+([0-9])" "\\1" port "${port}")
  string(LENGTH "${port}" port_digits)
  if(port_digits GREATER 5 OR (port_digits GREATER 0 AND port GREATER 65535))
    lw_app_url_refuse("${url}" "has a port out of range (at most 65535)")
  endif()
  set(default_ports "http:80" "https:443" "ws:80" "wss:443" "ftp:21")
  if(NOT port STREQUAL "" AND NOT "${scheme}:${port}" IN_LIST default_ports)
    string(APPEND host ":${port}")
  endif()
  set(${out} "${host}" PARENT_SCOPE)
endfunction()

# lw_build_settings(<target> <folder>): writes the settings header for the LANTERNWELL_* values seen by the caller
# into <folder> and makes the interface library <target> that points at it. The main build's settings are
# lw_build_settings; a variant sets other values in its own scope and calls this again with a folder of its own.
function(lw_build_settings target folder)
  # The builds that test the program's own refusal of a broken address pass the address in unchecked; their
  # course host is cut from the text as far as it goes.
  if(LANTERNWELL_APP_URL_UNCHECKED)
    string(REGEX MATCH "://([^/:?#@]*)" host_match "${LANTERNWELL_APP_URL}")
    set(LANTERNWELL_COURSE_HOST "${CMAKE_MATCH_1}")
  else()
    lw_course_host_of("${LANTERNWELL_APP_URL}" LANTERNWELL_COURSE_HOST)
  endif()
  # The build's own check of the host against the URL parser reads it (tools/course_host_check.cmake).
  set(LANTERNWELL_COURSE_HOST "${LANTERNWELL_COURSE_HOST}" PARENT_SCOPE)

  # The client settings are written verbatim into a double-quoted page-script string, so a value that is not a
  # valid body of such a string would break the script or inject code into every page. Only the secret is
  # trimmed before use, so only its leading and trailing white space is allowed; the identifier is written in as
  # built, where even an outer line break would end the string.
  lw_refuse_unsafe_client_setting(LANTERNWELL_CLIENT_ID "${LANTERNWELL_CLIENT_ID}")
  string(STRIP "${LANTERNWELL_CLIENT_SECRET}" secret_stripped)
  lw_refuse_unsafe_client_setting(LANTERNWELL_CLIENT_SECRET "${secret_stripped}")

  foreach(var LANTERNWELL_APP_URL LANTERNWELL_CLIENT_ID LANTERNWELL_CLIENT_SECRET LANTERNWELL_AUTH_ENDPOINT
              LANTERNWELL_TOKEN_ENDPOINT LANTERNWELL_REVOKE_ENDPOINT LANTERNWELL_ISSUER LANTERNWELL_COURSE_HOST)
    lw_cxx_literal(${var}_LITERAL "${${var}}")
  endforeach()

  configure_file(${LW_BUILD_SETTINGS_TEMPLATE} ${folder}/lanternwell/build_settings.hpp @ONLY)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${folder})
endfunction()

function(lw_refuse_unsafe_client_setting var value)
  if(value MATCHES "[\"\\\\\n\r]")
    message(FATAL_ERROR "${var} must not contain a double quote, a backslash or a line break")
  endif()
endfunction()

function(lw_cxx_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

set(LW_BUILD_SETTINGS_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in)
set(LANTERNWELL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
lw_build_settings(lw_build_settings ${LANTERNWELL_GENERATED_DIR})

# lw_reads_build_settings(<target> <source>): <source> of <target>, a library of the calling folder, reads the
# settings header. Only such sources see the header, so a variant of the program needs only them compiled again
# with its own settings; the rest of every library is shared with the main build.
function(lw_reads_build_settings target source)
  get_filename_component(abs "${source}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(SOURCE ${abs} APPEND PROPERTY INCLUDE_DIRECTORIES ${LANTERNWELL_GENERATED_DIR})
  # The variants must be able to put their own object of this file before the library's, so it may not share a
  # translation unit with the library's other files in a batched build.
  set_property(SOURCE ${abs} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  set_property(GLOBAL APPEND PROPERTY LW_BUILD_SETTINGS_SOURCES "${target}|${abs}")
endfunction()

# lw_program_variant(<name> <settings target>): another build of the program, named <name>, beside the main one,
# with the settings of <settings target>. The sources that read the settings are compiled again for it, with the
# include folders and definitions of the libraries they belong to; their objects come before those libraries on
# the link line, so the linker takes them and never the libraries' copies made with the main build's settings.
function(lw_program_variant name settings)
  get_property(entries GLOBAL PROPERTY LW_BUILD_SETTINGS_SOURCES)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/src/main.cpp)
  foreach(entry ${entries})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 owner)
    list(GET entry 1 source)
    target_sources(${name} PRIVATE ${source})
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${owner},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${owner},COMPILE_DEFINITIONS>)
    target_link_libraries(${name} PRIVATE ${owner})
  endforeach()
  target_link_libraries(${name} PRIVATE ${settings} ${LW_PROGRAM_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
