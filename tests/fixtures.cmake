# The workspace fixture: PostgreSQL 15 and one workspace-server for the whole ctest run, in
# <build>/workspace-tmp. Tests read <build>/workspace-tmp/state.json (tests/support/workspace_server.h).
set(KORVALINDE_WORKSPACE_DIR ${CMAKE_BINARY_DIR}/workspace-tmp)
set(KORVALINDE_WORKSPACE_SCRIPT ${CMAKE_SOURCE_DIR}/tools/workspace-server/test-fixture.sh)

add_test(NAME workspace_setup
  COMMAND bash ${KORVALINDE_WORKSPACE_SCRIPT} start ${KORVALINDE_WORKSPACE_DIR} $<TARGET_FILE:workspace-server>)
set_tests_properties(workspace_setup PROPERTIES FIXTURES_SETUP workspace TIMEOUT 120)

add_test(NAME workspace_cleanup
  COMMAND bash ${KORVALINDE_WORKSPACE_SCRIPT} stop ${KORVALINDE_WORKSPACE_DIR})
set_tests_properties(workspace_cleanup PROPERTIES FIXTURES_CLEANUP workspace TIMEOUT 60)

include(${CMAKE_CURRENT_LIST_DIR}/conformance/conformance.cmake)

add_test(NAME dev_start_keeps_its_ca
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tools/dev_start_ca_test.sh $<TARGET_FILE:workspace-server>)
set_tests_properties(dev_start_keeps_its_ca PROPERTIES TIMEOUT 180)

add_test(NAME dev_start_is_durable
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tools/dev_start_durability_test.sh $<TARGET_FILE:workspace-server>)
set_tests_properties(dev_start_is_durable PROPERTIES TIMEOUT 180)
