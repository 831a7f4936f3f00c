# The real check over a copy of the checked-in files with one field changed, as if a
# C++ record had changed and the files were not regenerated: it must fail at that line.
# cmake -DWIRE_SCHEMA=<program> -DCLIENT=<ui/src/client> -DWORK=<folder> -P wire_schema_drift.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${CLIENT}/records.ts records)
string(FIND "${records}" "  capital_rub: Money;\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "records.ts holds no \"capital_rub: Money;\" to change")
endif()
string(REPLACE "  capital_rub: Money;\n" "  capital_rub: Money | null;\n" records "${records}")
file(WRITE ${WORK}/records.ts "${records}")
file(COPY ${CLIENT}/commands.ts DESTINATION ${WORK})
execute_process(COMMAND ${WIRE_SCHEMA} ${WORK} RESULT_VARIABLE failed ERROR_VARIABLE said)
if(NOT failed OR NOT said MATCHES "checked in:   capital_rub: Money \\| null;\n  generated:    capital_rub: Money;")
  message(FATAL_ERROR "the changed field passed the check: ${failed}\n${said}")
endif()
message(STATUS "caught:\n${said}")
