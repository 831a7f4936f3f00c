# Writes the bank page scripts into one C++ source (OUTPUT), so the program carries the
# very files the script tests load.
# Run as: cmake -DSCRIPTS_DIR=... -DOUTPUT=... -P embed_scripts.cmake
cmake_minimum_required(VERSION 3.25)

set(source "// Generated from ${SCRIPTS_DIR} by embed_scripts.cmake; do not edit.\n#include \"bank/site.hpp\"\n\nnamespace korvelin::bank {\nnamespace {\n\n")
set(definitions "")
foreach(pair IN ITEMS "statements.js|kTBankStatementsScript" "accounts.js|kTBankAccountsScript")
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 file)
  list(GET parts 1 name)
  file(READ "${SCRIPTS_DIR}/${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND source "constexpr char ${name}_text[] = {${bytes}0};\n")
  string(APPEND definitions "constinit const std::string_view ${name}{${name}_text, ${size}};\n")
endforeach()
string(APPEND source "\n}  // namespace\n\n${definitions}\n}  // namespace korvelin::bank\n")
file(WRITE "${OUTPUT}.tmp" "${source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
