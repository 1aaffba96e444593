# lw_course_host_check: the course host of the access rules, checked against the program's URL parser at build
# time. The library that carries the host into the rules waits for the check (src/config/course_host.cmake).
add_executable(lw_course_host_check ${CMAKE_CURRENT_LIST_DIR}/course_host_check.cpp)
target_link_libraries(lw_course_host_check PRIVATE lw_web)
if(NOT LANTERNWELL_APP_URL_UNCHECKED)
  set(lw_course_host_stamp ${LANTERNWELL_GENERATED_DIR}/course_host.checked)
  add_custom_command(OUTPUT ${lw_course_host_stamp}
    COMMAND lw_course_host_check ${LANTERNWELL_APP_URL} ${LANTERNWELL_COURSE_HOST} ${lw_course_host_stamp}
    DEPENDS lw_course_host_check ${LANTERNWELL_GENERATED_DIR}/lanternwell/build_settings.hpp
    COMMENT "Checking the course host of LANTERNWELL_APP_URL"
    VERBATIM)
  add_custom_target(lw_course_host_checked DEPENDS ${lw_course_host_stamp})
endif()
