# The official JavaScript client against the fixture's workspace server. conformance_setup
# installs the pinned client into <build>/conformance (npm ci, once per lock file).
find_program(KORVALINDE_NODE node)
if(NOT KORVALINDE_NODE)
  set(KORVALINDE_NODE node) # scripts/install-deps.sh installs it; the test fails until then
endif()

add_test(NAME conformance_setup
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install.sh ${CMAKE_BINARY_DIR}/conformance)
set_tests_properties(conformance_setup PROPERTIES FIXTURES_SETUP conformance_client TIMEOUT 300)

add_test(NAME supabase_js_conformance
  COMMAND ${KORVALINDE_NODE} ${CMAKE_BINARY_DIR}/conformance/conformance.mjs ${KORVALINDE_WORKSPACE_DIR}/state.json)
set_tests_properties(supabase_js_conformance PROPERTIES
  FIXTURES_REQUIRED "workspace;conformance_client" TIMEOUT 180)

# Sixteen of the largest uploads at once through the official client, on a server of the test's
# own (its peak memory is measured), while another thread reads. Node's client makes each
# file's body on its one thread (seconds of work each), so the uploads take a minute or so.
add_test(NAME supabase_js_parallel_uploads
  COMMAND ${KORVALINDE_NODE} ${CMAKE_BINARY_DIR}/conformance/parallel_uploads.mjs ${KORVALINDE_WORKSPACE_DIR}/state.json)
set_tests_properties(supabase_js_parallel_uploads PROPERTIES
  FIXTURES_REQUIRED "workspace;conformance_client" TIMEOUT 180)
