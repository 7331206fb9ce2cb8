# The Python package: installed by `cmake --install` in the Debian layout
# (PREFIX/lib/python3/dist-packages/longemur), packaged by CPack as a second
# Debian package, python3-longemur, and packed as a wheel (target
# longemur_roue, BUILD/python/dist) by `python3 -m wheel pack`. Included by
# installation/installation.cmake before CPack, when the module is built.
set(LONGEMUR_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
  "Where cmake --install puts the Python package longemur, under the prefix (Debian's layout)")
set(destination ${LONGEMUR_PYTHON_INSTALL_DIR}/longemur)
install(CODE "
  if(NOT EXISTS \"$<TARGET_FILE:longemur_python>\")
    message(FATAL_ERROR \"$<TARGET_FILE:longemur_python> is not built: build it first, with \"
      \"cmake --build ${CMAKE_BINARY_DIR} --target longemur_produit (scripts/run does)\")
  endif()" COMPONENT python)
install(TARGETS longemur_python LIBRARY DESTINATION ${destination} COMPONENT python)
install(FILES ${fichiers_python} DESTINATION ${destination} COMPONENT python)
install(DIRECTORY ${LONGEMUR_PAQUET_PYTHON}/examples DESTINATION ${destination} COMPONENT python)

# Two Debian packages: longemur (every file but the Python package's) and
# python3-longemur.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified python)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME longemur)
set(CPACK_COMPONENT_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-longemur)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, python3-numpy, python3-pandas")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "longemur")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "jupyter-nbconvert, python3-ipykernel")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "longemur's engine, checker and records in Python
The module longemur reads longemur's configurations, checks and walks
programs, and runs batches, through the same C++ libraries as the longemur
tools; grids and scores come as numpy arrays, a batch's runs and generations
as pandas DataFrames.")

# scripts/run, and CPack, build the module with what else the install takes.
add_dependencies(longemur_produit longemur_python)
