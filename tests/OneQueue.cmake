# Included by ctest after the discovered tests of test_print: the tests on the queue
# share one queue and its one output folder, where each looks for the file its own
# job leaves, so they take turns.
foreach(test IN LISTS test_print_TESTS)
  if(test MATCHES "^CupsPrintTest\\.")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK tessaline_cups_queue)
  endif()
endforeach()
