# Packs the built Python package as a wheel: cmake -P roue.cmake with
# PAQUET (BUILD/python/longemur), CHANTIER (a folder of its own, emptied),
# DIST (where the wheel goes), VERSION, ETIQUETTE (cp311-cp311-linux_x86_64),
# PYTHON and ROUE (the wheel's path, checked once made). The wheel is made by
# `python3 -m wheel pack` (Debian's python3-wheel), which writes its RECORD.
file(REMOVE_RECURSE ${CHANTIER})
set(racine ${CHANTIER}/longemur-${VERSION})
file(COPY ${PAQUET} DESTINATION ${racine} PATTERN __pycache__ EXCLUDE)
set(info ${racine}/longemur-${VERSION}.dist-info)
file(WRITE ${info}/METADATA "Metadata-Version: 2.1
Name: longemur
Version: ${VERSION}
Summary: longemur's engine, checker and batch records in Python
License: MIT
Requires-Dist: numpy
Requires-Dist: pandas
")
file(WRITE ${info}/WHEEL "Wheel-Version: 1.0
Generator: longemur (cmake)
Root-Is-Purelib: false
Tag: ${ETIQUETTE}
")
file(WRITE ${info}/top_level.txt "longemur\n")
file(MAKE_DIRECTORY ${DIST})
file(REMOVE ${ROUE})
execute_process(COMMAND ${PYTHON} -I -m wheel pack ${racine} -d ${DIST} RESULT_VARIABLE statut)
if(NOT statut EQUAL 0 OR NOT EXISTS ${ROUE})
  message(FATAL_ERROR "python3 -m wheel pack did not make ${ROUE} (${statut}): "
                      "it needs Debian's python3-wheel")
endif()
file(REMOVE_RECURSE ${CHANTIER})
