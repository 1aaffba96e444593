# For tests of the build settings, run in CMake's script mode: configures a scratch build of SOURCE_DIR in
# SCRATCH (both set by the caller) with the -D arguments given after the three output names. Gives the configure
# step's result code, its error text with CMake's line wrapping folded away, and the generated settings header
# (empty when configuring failed). The scratch folder is removed again.
function(lw_configure_scratch out_result out_errors out_settings)
  file(REMOVE_RECURSE "${SCRATCH}")
  file(MAKE_DIRECTORY "${SCRATCH}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${SCRATCH}" -G Ninja
                          -DLANTERNWELL_BUILD_TESTS=OFF -DLANTERNWELL_BUILD_BENCH=OFF ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(settings "")
  set(header "${SCRATCH}/generated/lanternwell/build_settings.hpp")
  if(EXISTS "${header}")
    file(READ "${header}" settings)
  endif()
  file(REMOVE_RECURSE "${SCRATCH}")
  string(REGEX REPLACE "[ \n]+" " " folded "${err}")
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_errors} "${folded}" PARENT_SCOPE)
  set(${out_settings} "${settings}" PARENT_SCOPE)
endfunction()

# Stops the test unless configuring failed with `reason` among its errors; `what` names the setting tried.
function(lw_expect_refusal result errors what reason)
  if(result EQUAL 0)
    message(FATAL_ERROR "configure accepted ${what}")
  endif()
  string(FIND "${errors}" "${reason}" found)
  if(found LESS 0)
    message(FATAL_ERROR "configure refused ${what} for another reason:\n${errors}")
  endif()
endfunction()
