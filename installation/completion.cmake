# Writes the bash completion of the executables from their --help, so that it
# offers exactly the options each program, routine and subcommand takes, the
# routines, the subcommands and the --set keys.
#   cmake -DBIN=DIR -DMODELE=longemur.bash.in -DSORTIE=FILE -P completion.cmake
# DIR holds the executables.
#
# What the help says, and what is read from it:
#   - the usage lines ("usage: P ..." and the lines "       P ..." after it):
#     the options in brackets, for a program without routines or
#     subcommands; a usage line "P NAME ..." of one subcommand NAME gives
#     that subcommand's options, and only those;
#   - the option lines: two blanks then "-" (a description's line is more
#     indented), the options named before the
#     first two blanks in a row (the description follows, on that line and
#     the more indented ones below); a description starting "SUB, SUB: "
#     applies to those subcommands, and one naming routines (testN) to those;
#     any other applies to all;
#   - the lines of two blanks then a word: the routines or subcommands.

cmake_minimum_required(VERSION 3.25)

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

# The long options a text names, "--(no-)x" giving --x and --no-x.
function(options_du_texte texte resultat)
  set(r "")
  string(REGEX MATCHALL "--\\(no-\\)[a-z][a-z-]*" o "${texte}")
  foreach(x IN LISTS o)
    string(REPLACE "--(no-)" "" x "${x}")
    list(APPEND r --${x} --no-${x})
  endforeach()
  string(REGEX REPLACE "--\\(no-\\)[a-z][a-z-]*" "" texte "${texte}")
  string(REGEX MATCHALL "--[a-z][a-z-]*" o "${texte}")
  list(APPEND r ${o})
  set(${resultat} "${r}" PARENT_SCOPE)
endfunction()

# The option line of options o (a list) and description d is noted for the
# subcommands it applies to: in the variables opts_SUB of the caller's caller.
macro(note_option)
  if(o_courantes)
    set(pour "")
    if(d_courante MATCHES "^([a-z0-9]+(, [a-z0-9]+)*): ")
      string(REPLACE ", " ";" mots "${CMAKE_MATCH_1}")
      set(pour ${mots})
      foreach(m IN LISTS mots)
        if(NOT m IN_LIST sous)
          set(pour "")
        endif()
      endforeach()
    endif()
    if(NOT pour)
      string(REGEX MATCHALL "test[0-9]+" mots "${d_courante}")
      foreach(m IN LISTS mots)
        if(m IN_LIST sous)
          list(APPEND pour ${m})
        endif()
      endforeach()
    endif()
    if(NOT pour)
      set(pour ${sous_communes})
    endif()
    foreach(s IN LISTS pour)
      if(NOT s IN_LIST sous_propres)
        list(APPEND opts_${s} ${o_courantes})
      endif()
    endforeach()
  endif()
  set(o_courantes "")
  set(d_courante "")
endmacro()

# For the program programme: PREFIX_SOUS, its routines or subcommands ("-" for
# a program without), and PREFIX_OPTS_SUB, the options each takes.
function(analyse programme prefixe)
  aide(${programme} lignes)
  # The routines or subcommands.
  set(sous "")
  foreach(l IN LISTS lignes)
    if(l MATCHES "^  ([a-z][a-z0-9]*) ")
      list(APPEND sous ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT sous)
    set(sous "-")
  endif()
  # The usage lines: a subcommand with a line of its own takes its options;
  # the others, the option lines.
  set(sous_propres "")
  set(usage "")
  foreach(l IN LISTS lignes)
    if(l MATCHES "^(usage:|      ) ${programme} (.*)$")
      set(reste "${CMAKE_MATCH_2}")
      options_du_texte("${reste}" o)
      set(propre "")
      if(reste MATCHES "^([a-z][a-z0-9]*) ")
        set(propre "${CMAKE_MATCH_1}")
      endif()
      if(propre AND propre IN_LIST sous)
        list(APPEND sous_propres ${propre})
        set(opts_${propre} ${o})
      else()
        list(APPEND usage ${o})
      endif()
    endif()
  endforeach()
  set(sous_communes ${sous})
  foreach(s IN LISTS sous_propres)
    list(REMOVE_ITEM sous_communes ${s})
  endforeach()
  # (The usage line of a program with routines names what some of them take:
  # their option lines say which.)
  if(sous STREQUAL "-")
    set(opts_- ${usage})
  endif()
  # The option lines, each with its description.
  set(o_courantes "")
  set(d_courante "")
  foreach(l IN LISTS lignes)
    if(l MATCHES "^  (-.*)$")
      set(tete "${CMAKE_MATCH_1}")
      note_option()
      string(FIND "${tete}" "  " coupe)
      if(coupe GREATER -1)
        string(SUBSTRING "${tete}" ${coupe} -1 d_courante)
        string(SUBSTRING "${tete}" 0 ${coupe} tete)
        string(STRIP "${d_courante}" d_courante)
      endif()
      options_du_texte("${tete}" o_courantes)
      if(tete MATCHES "^-h,")
        list(APPEND o_courantes -h)
      endif()
    elseif(o_courantes AND l MATCHES "^          +([^ ].*)$")
      string(APPEND d_courante " ${CMAKE_MATCH_1}")
      string(STRIP "${d_courante}" d_courante)
    else()
      note_option()
    endif()
  endforeach()
  note_option()
  foreach(s IN LISTS sous)
    list(APPEND opts_${s} -h --help --version)
    list(REMOVE_DUPLICATES opts_${s})
    list(SORT opts_${s})
    list(JOIN opts_${s} " " texte)
    if(NOT texte MATCHES "^[a-z0-9 -]+$")
      message(FATAL_ERROR "completion: the options of ${programme} ${s} hold more than names: ${texte}")
    endif()
    set(${prefixe}_OPTS_${s} "${texte}" PARENT_SCOPE)
  endforeach()
  set(${prefixe}_SOUS "${sous}" PARENT_SCOPE)
endfunction()

# The body of a case statement: "    SUB) o='OPTIONS' ;;" for each routine or
# subcommand, and the options of all of them for a word that is none.
function(cas prefixe resultat)
  set(r "")
  set(toutes "")
  foreach(s IN LISTS ${prefixe}_SOUS)
    string(APPEND r "    ${s}) o='${${prefixe}_OPTS_${s}}' ;;\n")
    string(REPLACE " " ";" l "${${prefixe}_OPTS_${s}}")
    list(APPEND toutes ${l})
  endforeach()
  list(REMOVE_DUPLICATES toutes)
  list(SORT toutes)
  list(JOIN toutes " " toutes)
  string(APPEND r "    *) o='${toutes}' ;;")
  set(${resultat} "${r}" PARENT_SCOPE)
endfunction()

analyse(longemur L)
analyse(longemur-diag D)
analyse(longemur-check C)
analyse(longemur-report R)
analyse(longemur-sweep S)
analyse(longemur-analyse A)
set(OPTIONS_LONGEMUR "${L_OPTS_-}")
set(OPTIONS_CHECK "${C_OPTS_-}")
set(OPTIONS_REPORT "${R_OPTS_-}")
set(OPTIONS_ANALYSE "${A_OPTS_-}")
cas(D CAS_DIAG)
cas(S CAS_SWEEP)
list(JOIN D_SOUS " " ROUTINES)
list(JOIN S_SOUS " " SOUS_COMMANDES)

# The --set keys: the lines indented by four blanks after "the keys:".
aide(longemur lignes)
set(CLES "")
foreach(l IN LISTS lignes)
  if(l MATCHES "^    ([a-z][a-z-]*)  ")
    list(APPEND CLES "${CMAKE_MATCH_1}=")
  endif()
endforeach()
list(JOIN CLES " " CLES)

foreach(v OPTIONS_LONGEMUR OPTIONS_CHECK OPTIONS_REPORT OPTIONS_ANALYSE ROUTINES SOUS_COMMANDES
          CLES)
  if("${${v}}" STREQUAL "")
    message(FATAL_ERROR "completion: nothing found for ${v} in the executables' help")
  endif()
  if(NOT "${${v}}" MATCHES "^[a-z0-9= -]+$")
    message(FATAL_ERROR "completion: ${v} holds more than names: ${${v}}")
  endif()
endforeach()
configure_file(${MODELE} ${SORTIE} @ONLY)
