# The Python module longemur (python/): a thin binding over the programs'
# libraries, never a second implementation. It is built with Debian's
# pybind11 (pybind11-dev) against LONGEMUR_PYTHON, only when
# LONGEMUR_PYTHON_MODULE is on and pybind11 is found. The package is laid out
# in BUILD/python/longemur, importable from there, and installed in the
# Debian layout (python3-longemur).
option(LONGEMUR_PYTHON_MODULE "Build the Python module longemur (Debian: pybind11-dev, python3-dev)" ON)

# The folder's line for the layering test: it may use the programs' folders.
set(LONGEMUR_PERMIS_python sweep check analysis ${LONGEMUR_PERMIS_sweep} ${LONGEMUR_PERMIS_check}
  ${LONGEMUR_PERMIS_analysis})
list(REMOVE_DUPLICATES LONGEMUR_PERMIS_python)
list(JOIN LONGEMUR_PERMIS_python " " texte)
string(APPEND LONGEMUR_COUCHES "python (Liaison): ${texte}\n")

set(LONGEMUR_AVEC_PYTHON OFF)
# Under the sanitizers, the module is instrumented as the tools are. An
# interpreter that is not loads it only with AddressSanitizer's runtime loaded
# first, and with the C++ library loaded beside it, whose exceptions the
# runtime finds as it starts: its tests preload both (LONGEMUR_PYTHON_PRECHARGE,
# GCC's) and check no leaks, which CPython's own objects alive at exit would be.
set(LONGEMUR_PYTHON_PRECHARGE "")
set(python_a_construire ${LONGEMUR_PYTHON_MODULE})
if(LONGEMUR_PYTHON_MODULE AND LONGEMUR_SANITIZE)
  set(precharges "")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    foreach(bib libasan.so libstdc++.so.6)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${bib}
        OUTPUT_VARIABLE chemin OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(IS_ABSOLUTE "${chemin}" AND EXISTS "${chemin}")
        file(REAL_PATH "${chemin}" chemin)
        list(APPEND precharges ${chemin})
      endif()
    endforeach()
  endif()
  list(LENGTH precharges n)
  if(n EQUAL 2)
    list(JOIN precharges ":" LONGEMUR_PYTHON_PRECHARGE)
  else()
    # Clang links its runtime into each executable: no shared one to preload.
    message(STATUS "The Python module is not built under the sanitizers without GCC's shared libasan")
    set(python_a_construire OFF)
  endif()
endif()
if(python_a_construire)
  set(PYBIND11_FINDPYTHON ON)
  set(Python_EXECUTABLE ${LONGEMUR_PYTHON})
  find_package(pybind11 2.6 CONFIG QUIET)
  if(pybind11_FOUND)
    set(LONGEMUR_AVEC_PYTHON ON)
  else()
    message(STATUS "pybind11 not found (Debian: pybind11-dev): the Python module is not built")
  endif()
endif()

# Read by the in-tree build backend (python/backend).
set(LONGEMUR_MODULE_PYTHON_CONSTRUIT ${LONGEMUR_AVEC_PYTHON} CACHE INTERNAL "the Python module is built")
if(LONGEMUR_AVEC_PYTHON)
  # The static libraries go into a shared module: position-independent code,
  # calls inside them kept direct as in the executables.
  foreach(bib ${LONGEMUR_BIBLIOTHEQUES})
    get_target_property(type ${bib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      set_target_properties(${bib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      target_compile_options(${bib} PRIVATE -fno-semantic-interposition)
    endif()
  endforeach()
  set(LONGEMUR_PAQUET_PYTHON ${CMAKE_BINARY_DIR}/python/longemur)
  file(GLOB sources_python CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/*.cpp)
  pybind11_add_module(longemur_python MODULE NO_EXTRAS ${sources_python})
  target_link_libraries(longemur_python PRIVATE longemur_sweep longemur_check longemur_analysis)
  target_compile_definitions(longemur_python PRIVATE LONGEMUR_VERSION="${PROJECT_VERSION}")
  set_target_properties(longemur_python PROPERTIES OUTPUT_NAME _longemur
    LIBRARY_OUTPUT_DIRECTORY ${LONGEMUR_PAQUET_PYTHON})
  # The package's Python files and the shipped examples, beside the module.
  file(GLOB fichiers_python CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/longemur/*.py)
  set(copies "")
  foreach(f ${fichiers_python})
    get_filename_component(nom ${f} NAME)
    add_custom_command(OUTPUT ${LONGEMUR_PAQUET_PYTHON}/${nom}
      COMMAND ${CMAKE_COMMAND} -E copy ${f} ${LONGEMUR_PAQUET_PYTHON}/${nom} DEPENDS ${f})
    list(APPEND copies ${LONGEMUR_PAQUET_PYTHON}/${nom})
  endforeach()
  file(GLOB exemples CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*/configuration)
  foreach(f ${exemples})
    get_filename_component(dossier ${f} DIRECTORY)
    get_filename_component(nom ${dossier} NAME)
    set(cible ${LONGEMUR_PAQUET_PYTHON}/examples/${nom}/configuration)
    add_custom_command(OUTPUT ${cible} COMMAND ${CMAKE_COMMAND} -E copy ${f} ${cible} DEPENDS ${f})
    list(APPEND copies ${cible})
  endforeach()
  add_custom_target(longemur_python_fichiers ALL DEPENDS ${copies})
  add_dependencies(longemur_python longemur_python_fichiers)

  # The wheel (BUILD/python/dist), tagged for LONGEMUR_PYTHON and this machine.
  execute_process(COMMAND ${LONGEMUR_PYTHON} -I -c
    "import sys, sysconfig; v = 'cp%d%d' % sys.version_info[:2]; print(v + '-' + v + '-' + sysconfig.get_platform().replace('-', '_').replace('.', '_'))"
    OUTPUT_VARIABLE LONGEMUR_ETIQUETTE_ROUE OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE statut)
  if(NOT statut EQUAL 0 OR NOT LONGEMUR_ETIQUETTE_ROUE MATCHES "^cp[0-9]+-cp[0-9]+-[a-z0-9_]+$")
    message(FATAL_ERROR "${LONGEMUR_PYTHON} gives no wheel tag (${LONGEMUR_ETIQUETTE_ROUE})")
  endif()
  set(LONGEMUR_ROUE
    ${CMAKE_BINARY_DIR}/python/dist/longemur-${PROJECT_VERSION}-${LONGEMUR_ETIQUETTE_ROUE}.whl)
  add_custom_command(OUTPUT ${LONGEMUR_ROUE}
    COMMAND ${CMAKE_COMMAND} -DPAQUET=${LONGEMUR_PAQUET_PYTHON}
            -DCHANTIER=${CMAKE_BINARY_DIR}/python/roue -DDIST=${CMAKE_BINARY_DIR}/python/dist
            -DVERSION=${PROJECT_VERSION} -DETIQUETTE=${LONGEMUR_ETIQUETTE_ROUE}
            -DPYTHON=${LONGEMUR_PYTHON} -DROUE=${LONGEMUR_ROUE}
            -P ${CMAKE_SOURCE_DIR}/python/roue.cmake
    DEPENDS longemur_python ${copies} ${CMAKE_SOURCE_DIR}/python/roue.cmake
    COMMENT "The wheel of the Python package"
    VERBATIM)
  add_custom_target(longemur_roue ALL DEPENDS ${LONGEMUR_ROUE})
endif()
