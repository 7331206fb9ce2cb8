# Writes the bash completion of the executables from their --help, so that it
# names exactly the options, routines, subcommands and --set keys they take.
#   cmake -DBIN=DIR -DMODELE=longemur.bash.in -DSORTIE=FILE -P completion.cmake
# DIR holds the five executables.

# The lines of a program's --help, with the characters a CMake list would
# take for its own replaced.
function(aide programme resultat)
  execute_process(COMMAND ${BIN}/${programme} --help OUTPUT_VARIABLE texte RESULT_VARIABLE statut)
  if(NOT statut EQUAL 0)
    message(FATAL_ERROR "${BIN}/${programme} --help ended with ${statut}")
  endif()
  string(REPLACE ";" "," texte "${texte}")
  string(REPLACE "[" "(" texte "${texte}")
  string(REPLACE "]" ")" texte "${texte}")
  string(REPLACE "\\" "/" texte "${texte}")
  string(REPLACE "\n" ";" lignes "${texte}")
  set(${resultat} "${lignes}" PARENT_SCOPE)
endfunction()

# Every long option of the usage line ("--[no-]progress" giving both) and of
# the lines that describe options (those starting with blanks then "-"), and -h.
function(options programme resultat)
  aide(${programme} lignes)
  set(r "")
  foreach(l IN LISTS lignes)
    if(l MATCHES "^usage: ")
      string(REGEX MATCHALL "--\\(no-\\)[a-z][a-z-]*" o "${l}")
      foreach(x IN LISTS o)
        string(REPLACE "--(no-)" "" x "${x}")
        list(APPEND r --${x} --no-${x})
      endforeach()
      string(REGEX MATCHALL "--[a-z][a-z-]*" o "${l}")
      list(APPEND r ${o})
    endif()
    if(l MATCHES "^ +-")
      string(REGEX MATCHALL "--[a-z][a-z-]*" o "${l}")
      list(APPEND r ${o})
    endif()
    if(l MATCHES "^ +-h,")
      list(APPEND r -h)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES r)
  list(SORT r)
  list(JOIN r " " r)
  set(${resultat} "${r}" PARENT_SCOPE)
endfunction()

# The words that start the lines indented by exactly two blanks: the routines
# of longemur-diag, the subcommands of longemur-sweep.
function(noms programme resultat)
  aide(${programme} lignes)
  set(r "")
  foreach(l IN LISTS lignes)
    if(l MATCHES "^  ([a-z][a-z0-9]*) ")
      list(APPEND r ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN r " " r)
  set(${resultat} "${r}" PARENT_SCOPE)
endfunction()

options(longemur OPTIONS_LONGEMUR)
options(longemur-diag OPTIONS_DIAG)
options(longemur-check OPTIONS_CHECK)
options(longemur-report OPTIONS_REPORT)
options(longemur-sweep OPTIONS_SWEEP)
options(longemur-analyse OPTIONS_ANALYSE)
noms(longemur-diag ROUTINES)
noms(longemur-sweep SOUS_COMMANDES)

# The --set keys: the lines indented by four blanks after "the keys:".
aide(longemur lignes)
set(CLES "")
foreach(l IN LISTS lignes)
  if(l MATCHES "^    ([a-z][a-z-]*)  ")
    list(APPEND CLES "${CMAKE_MATCH_1}=")
  endif()
endforeach()
list(JOIN CLES " " CLES)

foreach(v OPTIONS_LONGEMUR OPTIONS_DIAG OPTIONS_CHECK OPTIONS_REPORT OPTIONS_SWEEP OPTIONS_ANALYSE
          ROUTINES SOUS_COMMANDES CLES)
  if("${${v}}" STREQUAL "")
    message(FATAL_ERROR "completion: nothing found for ${v} in the executables' help")
  endif()
  if(NOT "${${v}}" MATCHES "^[a-z0-9= -]+$")
    message(FATAL_ERROR "completion: ${v} holds more than names: ${${v}}")
  endif()
endforeach()
configure_file(${MODELE} ${SORTIE} @ONLY)
