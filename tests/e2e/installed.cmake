# The reminder tests also run the installed program, started by its command in bin/, from the tree that the
# installation test leaves (tests/install).
set_property(TEST e2e.reminders APPEND PROPERTY FIXTURES_REQUIRED lw_installed)
set_property(TEST e2e.reminders APPEND PROPERTY ENVIRONMENT
  "LANTERNWELL_INSTALLED_COMMAND=${CMAKE_BINARY_DIR}/install-test/bin/lanternwell")
