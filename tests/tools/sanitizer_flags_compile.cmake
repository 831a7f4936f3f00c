# Every source of the given folders compiles, syntax only, with the flags of each checking
# build the Makefile configures (make test-asan, make test-tsan): a constant GCC takes
# only without a sanitizer must not break those builds unseen.
# cmake -DSOURCE=<tree> -DWORK=<folder> -DCXX=<compiler> -DC=<compiler> [-DLAUNCHER=ccache]
#       [-DFOLDERS=core;app] [-DJOBS=<n>] -P sanitizer_flags_compile.cmake
# FOLDERS are paths under the tree (core/parsers checks only that folder); JOBS defaults
# to KORVELIN_CHECK_JOBS, else the number of processors.
# Each checking build is configured here as the Makefile configures it, and its own
# compile_commands.json gives the exact commands; ninja runs them side by side.
cmake_minimum_required(VERSION 3.25)
if(NOT FOLDERS)
  set(FOLDERS core app)
endif()
if(NOT JOBS AND DEFINED ENV{KORVELIN_CHECK_JOBS})
  set(JOBS $ENV{KORVELIN_CHECK_JOBS})
endif()
if(NOT JOBS)
  cmake_host_system_information(RESULT JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
find_program(NINJA NAMES ninja ninja-build REQUIRED)

# The configure lines of the checking builds: "cmake -S . -B <folder> ... -DKORVELIN_SANITIZE=...".
file(STRINGS ${SOURCE}/Makefile configure_lines REGEX "cmake -S \\. -B [^ ]+ .*-DKORVELIN_SANITIZE=")
if(NOT configure_lines)
  message(FATAL_ERROR "the Makefile configures no checking build with KORVELIN_SANITIZE")
endif()

file(MAKE_DIRECTORY ${WORK})
string(REPLACE "$" "$$" work_escaped "${WORK}")
string(REPLACE " " "$ " work_escaped "${work_escaped}")
# A source that passes leaves a stamp, with the files it read as its dependencies: a later
# run checks again only a source whose command or any file it reads has changed.
set(rules "rule syntax\n  command = ( $cmd -MD -MT $out -MF $stamp.d ) && touch $stamp\n  depfile = $out.d\n  deps = gcc\n  description = $what\n")
set(edges "")
set(count 0)
foreach(line IN LISTS configure_lines)
  string(REGEX MATCH "-B ([^ ]+)" _ "${line}")
  set(name ${CMAKE_MATCH_1})
  string(REGEX MATCHALL "-D[A-Za-z_]+=[^ ]+" definitions "${line}")
  set(tree ${WORK}/${name})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${tree} -G Ninja ${definitions}
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "${name} is not configured:\n${said}")
  endif()
  file(READ ${tree}/compile_commands.json commands)
  string(JSON total LENGTH "${commands}")
  math(EXPR last "${total} - 1")
  set(taken 0)
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    file(RELATIVE_PATH inside ${SOURCE} ${file})
    set(wanted FALSE)
    foreach(folder IN LISTS FOLDERS)
      string(FIND "${inside}" "${folder}/" at)
      if(at EQUAL 0)
        set(wanted TRUE)
      endif()
    endforeach()
    if(NOT wanted)
      continue()
    endif()
    string(JSON directory GET "${commands}" ${i} directory)
    string(JSON command GET "${commands}" ${i} command)
    # "... -o <object> -c <source>" compiles; the same up to the object, syntax only.
    string(REGEX REPLACE " -o [^ ]+ -c " " -fsyntax-only " command "${command}")
    if(NOT command MATCHES " -fsyntax-only ")
      message(FATAL_ERROR "no \"-o <object> -c\" in the command for ${inside}: ${command}")
    endif()
    string(REPLACE "$" "$$" command "cd ${directory} && ${LAUNCHER} ${command}")
    string(REPLACE "$" "$$" source "${file}")
    string(REPLACE " " "$ " source "${source}")
    string(REPLACE ":" "$:" source "${source}")
    string(APPEND edges "build check_${count}.ok: syntax ${source}\n  cmd = ${command}\n  stamp = ${work_escaped}/check_${count}.ok\n  what = ${name}: ${inside}\n")
    math(EXPR count "${count} + 1")
    math(EXPR taken "${taken} + 1")
  endforeach()
  if(taken EQUAL 0)
    message(FATAL_ERROR "${name} compiles no source of ${FOLDERS}")
  endif()
  message(STATUS "${name}: ${taken} sources with ${definitions}")
endforeach()

file(WRITE ${WORK}/build.ninja "${rules}${edges}")
execute_process(COMMAND ${NINJA} -C ${WORK} -k 0 -j ${JOBS} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "sources do not compile with the flags of a checking build (see above)")
endif()
