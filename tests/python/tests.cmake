# The Python module's tests (tests/python), each module one CTest test, run by
# LONGEMUR_PYTHON isolated (-I) on the package built in BUILD/python.
# What sends longemur SIGTERM at a given line of its log (signal_journal.cpp).
add_library(longemur_essai_signal MODULE ${CMAKE_CURRENT_LIST_DIR}/signal_journal.cpp)
target_link_libraries(longemur_essai_signal PRIVATE ${CMAKE_DL_LIBS})
# Under the sanitizers, the test's interpreter starts with the runtime
# preloaded, and the processes it starts that load the module (a venv's
# interpreter, a notebook's kernel) too (soutien.module_env).
set(environnement_sanitizer "")
if(LONGEMUR_SANITIZE)
  set(environnement_sanitizer
    ";LD_PRELOAD=${LONGEMUR_PYTHON_PRECHARGE};LONGEMUR_PRECHARGE=${LONGEMUR_PYTHON_PRECHARGE};ASAN_OPTIONS=halt_on_error=1:detect_leaks=0")
endif()
file(GLOB LONGEMUR_TESTS_PYTHON CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
foreach(f ${LONGEMUR_TESTS_PYTHON})
  get_filename_component(module ${f} NAME_WE)
  add_test(NAME Python.${module}
    COMMAND ${LONGEMUR_PYTHON} -I ${CMAKE_CURRENT_LIST_DIR}/lance.py ${CMAKE_BINARY_DIR}/python ${module})
  set_tests_properties(Python.${module} PROPERTIES LABELS python
    ENVIRONMENT "LONGEMUR_BIN_DIR=$<TARGET_FILE_DIR:longemur>;LONGEMUR_SOURCE_DIR=${CMAKE_SOURCE_DIR};LONGEMUR_BUILD_DIR=${CMAKE_BINARY_DIR};LONGEMUR_ESSAI_SIGNAL=$<TARGET_FILE:longemur_essai_signal>;LONGEMUR_CPACK=${CMAKE_CPACK_COMMAND}${environnement_sanitizer}")
endforeach()
