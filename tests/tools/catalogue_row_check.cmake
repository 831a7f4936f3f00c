# The bank catalogue's compile-time check over a copy of catalogue.cpp whose Sber row
# takes the id of a bank with no identity row, compiled once, syntax only, with the
# build's own command for the file: the build must stop, the message naming the row's
# id and the reason.
# cmake -DCOMMANDS=<compile_commands.json> -DSOURCE=<tree> -DWORK=<folder> -P catalogue_row_check.cmake
cmake_minimum_required(VERSION 3.25)
set(catalogue ${SOURCE}/core/parsers/catalogue.cpp)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

file(READ ${COMMANDS} commands)
string(JSON total LENGTH "${commands}")
math(EXPR last "${total} - 1")
set(command "")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(file STREQUAL catalogue)
    string(JSON directory GET "${commands}" ${i} directory)
    string(JSON command GET "${commands}" ${i} command)
    break()
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "${COMMANDS} has no command for ${catalogue}")
endif()

file(READ ${catalogue} text)
set(row "identity_of<sber::kBankId>()")
string(FIND "${text}" "${row}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "catalogue.cpp holds no \"${row}\" to change")
endif()
string(REPLACE "${row}" "identity_of<newbank::kBankId>()" text "${text}")
string(REPLACE "namespace korvelin::parsers {\nnamespace {\n"
       "namespace korvelin::parsers {\nnamespace newbank {\ninline constexpr std::string_view kBankId = \"newbank\";\n}\nnamespace {\n"
       text "${text}")
file(WRITE ${WORK}/catalogue.cpp "${text}")

# "... -o <object> -c <source>": the same flags, syntax only, over the copy.
string(REGEX REPLACE " -o [^ ]+ -c [^ ]+$" " -fsyntax-only ${WORK}/catalogue.cpp" command "${command}")
if(NOT command MATCHES "-fsyntax-only")
  message(FATAL_ERROR "no \"-o <object> -c <source>\" in the command: ${command}")
endif()
separate_arguments(arguments UNIX_COMMAND "${command}")
execute_process(COMMAND ${arguments} WORKING_DIRECTORY ${directory}
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT failed)
  message(FATAL_ERROR "a catalogue row without its identity row compiled")
endif()
foreach(wanted "newbank::kBankId" "has no identity row in statement::kBankIdentities")
  string(FIND "${said}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the compiler's message does not say \"${wanted}\":\n${said}")
  endif()
endforeach()
message(STATUS "caught:\n${said}")
