# The access rules carry the course host of the build settings: build them only once the host is checked against
# the program's own URL parser (tools/course_host_check.cmake).
if(TARGET lw_course_host_checked)
  add_dependencies(lw_config lw_course_host_checked)
endif()
