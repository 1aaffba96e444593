# The real sign-in service against the local provider and a stand-in browser, on loopback only: a small probe
# program on the sign-in room alone.
add_executable(sign_in_probe ${CMAKE_CURRENT_SOURCE_DIR}/sign_in_service/sign_in_probe.cpp)
target_link_libraries(sign_in_probe PRIVATE lw_linux_signin)
add_test(NAME e2e.sign-in-service
         COMMAND ${PROJECT_SOURCE_DIR}/tests/support/netns-run ${LW_NODE} --test
                 ${CMAKE_CURRENT_SOURCE_DIR}/sign_in_service/sign-in-service.test.mjs
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(e2e.sign-in-service PROPERTIES LABELS e2e TIMEOUT 120
                     ENVIRONMENT "LW_SIGN_IN_PROBE=$<TARGET_FILE:sign_in_probe>")
