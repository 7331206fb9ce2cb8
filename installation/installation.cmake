# What `cmake --install BUILD --prefix P` puts under P, and the Debian package
# of the same files (`cpack -G DEB` in BUILD):
#   bin/                                     the five executables
#   share/longemur/examples/                 the shipped configurations
#   share/man/man1/                          a page per executable (help2man), gzipped
#   share/bash-completion/completions/       the completion of each executable
#   share/doc/longemur/                      README.md, CHANGELOG.md, LICENSE,
#                                            CITATION.cff, copyright and docs/
#
# The target longemur_produit builds all of it (scripts/run builds it), and
# neither `cmake --install` nor CPack build the whole ALL target (the tests and
# benchmarks among it): the install checks first that every file it installs
# is built, and CPack builds longemur_produit, saying so.
# The helper scripts are compiled into the executables and the interpreters
# they run are fixed at build time, so nothing is installed for them.
include(GNUInstallDirs)
set(LONGEMUR_EXECUTABLES longemur ${LONGEMUR_TOOL_TARGETS})
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# The files the build makes for the install (the man pages when help2man is
# found), each checked before anything is installed.
set(LONGEMUR_INSTALLES "")
find_program(LONGEMUR_HELP2MAN help2man)
find_program(LONGEMUR_GZIP gzip REQUIRED)
set(LONGEMUR_COMPLETION ${CMAKE_BINARY_DIR}/completion/longemur)
foreach(exe ${LONGEMUR_EXECUTABLES})
  list(APPEND LONGEMUR_INSTALLES "$<TARGET_FILE:${exe}>")
  if(LONGEMUR_HELP2MAN)
    list(APPEND LONGEMUR_INSTALLES ${CMAKE_BINARY_DIR}/man/${exe}.1.gz)
  endif()
endforeach()
list(APPEND LONGEMUR_INSTALLES ${LONGEMUR_COMPLETION} ${CMAKE_BINARY_DIR}/changelog.gz)
# Before anything is installed, every file the build makes for it must be
# there: an install after a partial build stops at once, saying what to build,
# rather than half-way.
install(CODE "
  foreach(f IN ITEMS ${LONGEMUR_INSTALLES})
    if(NOT EXISTS \"\${f}\")
      message(FATAL_ERROR \"\${f} is not built: build what the install takes first, with \"
        \"cmake --build ${CMAKE_BINARY_DIR} --target longemur_produit (scripts/run does)\")
    endif()
  endforeach()")
install(TARGETS ${LONGEMUR_EXECUTABLES} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/longemur/examples
  PATTERN "*.runs" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/CITATION.cff DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence in Debian's machine-readable form, where Debian's policy puts it.
install(FILES ${CMAKE_SOURCE_DIR}/installation/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# CHANGELOG.md, also as the gzipped changelog.gz Debian's policy asks of a
# package made upstream.
set(LONGEMUR_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${LONGEMUR_CHANGELOG_GZ}
  COMMAND ${LONGEMUR_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/CHANGELOG.md > ${LONGEMUR_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md
  COMMENT "The changelog, gzipped")
add_custom_target(longemur_changelog ALL DEPENDS ${LONGEMUR_CHANGELOG_GZ})
install(FILES ${LONGEMUR_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The man pages, from each executable's --help and --version and the FILES,
# EXIT STATUS and SEE ALSO sections of installation/NAME.h2m, by Debian's
# help2man. Without it the build says so and installs no pages.
if(LONGEMUR_HELP2MAN AND CMAKE_BINARY_DIR MATCHES "'")
  message(FATAL_ERROR "The build folder's path holds a quote, which the man pages' wrappers cannot "
                      "quote: ${CMAKE_BINARY_DIR}")
endif()
if(LONGEMUR_HELP2MAN)
  set(pages "")
  foreach(exe ${LONGEMUR_EXECUTABLES})
    set(inclus ${CMAKE_SOURCE_DIR}/installation/${exe}.h2m)
    if(NOT EXISTS ${inclus})
      message(FATAL_ERROR "installation/${exe}.h2m is missing: the man page of ${exe} needs its "
                          "FILES and EXIT STATUS sections")
    endif()
    # help2man takes its synopsis from a first line "Usage:", and more usage
    # lines from lines "  or: ...", which the executables write "usage:" and
    # "       NAME ...": it reads them through a wrapper of the same name that
    # writes them so. The wrapper also leaves out the help's "Exit status:"
    # paragraph, its last, which the page has as its EXIT STATUS section.
    set(enveloppe ${CMAKE_BINARY_DIR}/man/aide/${exe})
    file(GENERATE OUTPUT ${enveloppe}
      CONTENT "#!/bin/sh\n'$<TARGET_FILE:${exe}>' \"$@\" | sed -e '1s/^usage:/Usage:/' -e 's/^       ${exe} /  or: ${exe} /' -e '/^Exit status:/,$d'\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                       WORLD_EXECUTE)
    # Installed gzipped, as Debian's policy asks (-n: no name or date inside,
    # so that the same page gives the same bytes).
    set(page ${CMAKE_BINARY_DIR}/man/${exe}.1)
    add_custom_command(OUTPUT ${page} ${page}.gz
      COMMAND ${LONGEMUR_HELP2MAN} --no-info --section=1 --include=${inclus} --output=${page}
              ${enveloppe}
      COMMAND ${LONGEMUR_GZIP} -9 -n -f -k ${page}
      DEPENDS ${exe} ${inclus}
      COMMENT "Man page of ${exe}"
      VERBATIM)
    list(APPEND pages ${page}.gz)
  endforeach()
  add_custom_target(longemur_man ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

else()
  message(STATUS "help2man not found (Debian: help2man): the man pages are not built or installed")
endif()

# The bash completion, generated from the executables' --help, installed
# under the name of each so that bash-completion loads it on first use.
add_custom_command(OUTPUT ${LONGEMUR_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -DBIN=$<TARGET_FILE_DIR:longemur>
          -DMODELE=${CMAKE_SOURCE_DIR}/installation/longemur.bash.in
          -DSORTIE=${LONGEMUR_COMPLETION} -P ${CMAKE_SOURCE_DIR}/installation/completion.cmake
  DEPENDS ${LONGEMUR_EXECUTABLES} ${CMAKE_SOURCE_DIR}/installation/longemur.bash.in
          ${CMAKE_SOURCE_DIR}/installation/completion.cmake
  COMMENT "Bash completion of the executables"
  VERBATIM)
add_custom_target(longemur_completion ALL DEPENDS ${LONGEMUR_COMPLETION})

# Everything the install takes from the build, which scripts/run builds.
add_custom_target(longemur_produit)
add_dependencies(longemur_produit ${LONGEMUR_EXECUTABLES} longemur_completion longemur_changelog)
if(TARGET longemur_man)
  add_dependencies(longemur_produit longemur_man)
endif()
foreach(exe ${LONGEMUR_EXECUTABLES})
  install(FILES ${LONGEMUR_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME ${exe})
endforeach()

# The Debian package: longemur_VERSION_ARCH.deb, installing under /usr. Its
# library dependencies (libc6, libssl's libcrypto, libstdc++, libgcc) come
# from dpkg-shlibdeps (Debian's dpkg-dev); what the optional tools run is
# recommended.
set(CPACK_PACKAGE_NAME longemur)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "genetic programming of robots that visit every cell touching a wall")
set(CPACK_PACKAGE_DESCRIPTION "longemur evolves small boolean control programs for a robot that walks
on a grid of free cells and walls, and searches for a program that makes the
robot enter every free cell touching a wall, whatever free cell it starts from.
It runs batches of independent evolution runs, checks programs on any grid,
computes the computational effort of a batch with its page and figure, and
runs parameter studies through GNU parallel or Slurm.")
# The executables are stripped in the package, as Debian's policy asks.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_CONTACT "longemur maintainers <maintainers@longemur.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-matplotlib, parallel")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "slurm-client")
set(CPACK_GENERATOR DEB)
# CPack reads this file first: it builds longemur_produit, and nothing else,
# with the build's progress shown.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProduit.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
message(STATUS \"CPack: building what the package holds (target longemur_produit: the \"
  \"executables, man pages and completion; not the tests)\")
execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --target longemur_produit
  RESULT_VARIABLE statut)
if(NOT statut EQUAL 0)
  message(FATAL_ERROR \"CPack: building longemur_produit failed (\${statut})\")
endif()
message(STATUS \"CPack: installing and packaging\")
")
# The Python package's install rules and its Debian package, python3-longemur.
if(LONGEMUR_AVEC_PYTHON)
  include(${CMAKE_SOURCE_DIR}/python/installation.cmake)
endif()
include(CPack)
