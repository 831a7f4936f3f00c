# Writes every file under UI_DIR into one C++ source (OUTPUT): its bytes, its path key
# ("/index.html") and its media type, so the program never reads the interface from disk.
# Run as: cmake -DUI_DIR=... -DOUTPUT=... -P embed_ui_files.cmake
cmake_minimum_required(VERSION 3.25)

function(media_type_of path out)
  string(TOLOWER "${path}" lower)
  set(type "application/octet-stream")
  if(lower MATCHES "\\.html?$")
    set(type "text/html")
  elseif(lower MATCHES "\\.m?js$")
    set(type "text/javascript")
  elseif(lower MATCHES "\\.css$")
    set(type "text/css")
  elseif(lower MATCHES "\\.json$")
    set(type "application/json")
  elseif(lower MATCHES "\\.svg$")
    set(type "image/svg+xml")
  elseif(lower MATCHES "\\.png$")
    set(type "image/png")
  elseif(lower MATCHES "\\.ico$")
    set(type "image/x-icon")
  elseif(lower MATCHES "\\.woff2$")
    set(type "font/woff2")
  elseif(lower MATCHES "\\.woff$")
    set(type "font/woff")
  elseif(lower MATCHES "\\.md$")
    set(type "text/markdown")
  elseif(lower MATCHES "\\.txt$")
    set(type "text/plain")
  endif()
  set(${out} "${type}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${UI_DIR}" "${UI_DIR}/*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "no interface files in ${UI_DIR}")
endif()

set(arrays "")
set(table "")
set(index 0)
foreach(file IN LISTS files)
  file(READ "${UI_DIR}/${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  if(size EQUAL 0)
    set(bytes "0")
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  endif()
  media_type_of("${file}" type)
  string(APPEND arrays "const unsigned char file_${index}[] = {${bytes}};\n")
  string(APPEND table "    {\"/${file}\", \"${type}\", {file_${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(source "// Generated from ${UI_DIR} by embed_ui_files.cmake; do not edit.
#include \"shell/config.hpp\"

namespace korvelin::config {

namespace {

${arrays}
const EmbeddedFile kFiles[] = {
${table}};

}  // namespace

std::span<const EmbeddedFile> embedded_files() { return kFiles; }

}  // namespace korvelin::config
")

file(WRITE "${OUTPUT}" "${source}")
