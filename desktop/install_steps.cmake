# Steps of Korvelin's install rules that run at install time (desktop/desktop.cmake), in
# the scope of the install script: CMAKE_INSTALL_PREFIX is the prefix of this install and
# file(INSTALL) adds DESTDIR itself and records each file in CMAKE_INSTALL_MANIFEST_FILES.
#
# The manifest kept in the prefix, share/korvelin/install-manifest, names what this
# install wrote, one line each, relative to the prefix: each file with the sha256 of what
# was written, as sha256sum prints it ("<hash>  <path>"; the manifest's own line has
# none), then the folders it made (each ending in "/"), which `make uninstall` removes
# once they are empty. An install writes nothing outside the prefix (and DESTDIR): what
# it makes itself is written straight into it, and the top-level list's last rule stops
# CMake's install_manifest.txt in the build folder (CMakeLists.txt).

set(KORVELIN_MANIFEST share/korvelin/install-manifest)

macro(korvelin_prefix_root out)
  if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
    message(FATAL_ERROR "префикс установки должен быть абсолютным путём: ${CMAKE_INSTALL_PREFIX}")
  endif()
  if(CMAKE_INSTALL_PREFIX MATCHES "[\n\r]")
    message(FATAL_ERROR "в префиксе установки перевод строки")
  endif()
  # Refused before anything is written: CMake takes ; for a list's separator and \ for a
  # path's, and GLib refuses an entry whose command holds a % that is not a field code.
  if(CMAKE_INSTALL_PREFIX MATCHES "[;\\]")
    message(FATAL_ERROR "в префиксе установки знак ; или \\: по такому пути установка не пройдёт")
  endif()
  if(CMAKE_INSTALL_PREFIX MATCHES "%")
    message(FATAL_ERROR "в префиксе установки знак %: меню не примет путь к программе")
  endif()
  string(REGEX REPLACE "/+$" "" ${out} "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
endmacro()

# The folders below the prefix (`folders` and each one's parents) that do not exist yet,
# with those a former install of this prefix made, as its manifest says.
macro(korvelin_note_new_folders folders)
  korvelin_prefix_root(korvelin_root)
  set(KORVELIN_NEW_FOLDERS)
  if(EXISTS "${korvelin_root}/${KORVELIN_MANIFEST}")
    file(STRINGS "${korvelin_root}/${KORVELIN_MANIFEST}" korvelin_former REGEX "/$")
    list(APPEND KORVELIN_NEW_FOLDERS ${korvelin_former})
  endif()
  foreach(korvelin_folder IN ITEMS ${folders})
    while(NOT korvelin_folder STREQUAL "" AND NOT korvelin_folder STREQUAL ".")
      if(NOT EXISTS "${korvelin_root}/${korvelin_folder}")
        list(APPEND KORVELIN_NEW_FOLDERS "${korvelin_folder}/")
      endif()
      get_filename_component(korvelin_folder "${korvelin_folder}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES KORVELIN_NEW_FOLDERS)
endmacro()

# A file made for this install, written straight into the prefix as a new file (a link
# or file in its place is removed first), 0644 whatever the umask, and noted for the
# manifest as CMake notes what it installs.
macro(korvelin_install_made name destination content)
  korvelin_prefix_root(korvelin_root)
  set(korvelin_made "${korvelin_root}/${destination}/${name}")
  message(STATUS "Installing: ${korvelin_made}")
  file(REMOVE "${korvelin_made}")
  file(WRITE "${korvelin_made}" "${content}")
  file(CHMOD "${korvelin_made}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  string(REGEX REPLACE "/+$" "" korvelin_made "${CMAKE_INSTALL_PREFIX}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${korvelin_made}/${destination}/${name}")
endmacro()

# The desktop entry, whose Exec is the installed program's absolute path, quoted as the
# desktop entry format asks when it holds anything but plain characters.
macro(korvelin_install_entry template name)
  korvelin_prefix_root(korvelin_root)
  string(REGEX REPLACE "/+$" "" korvelin_exec "${CMAKE_INSTALL_PREFIX}")
  set(korvelin_exec "${korvelin_exec}/bin/korvelin")
  if(NOT korvelin_exec MATCHES "^[A-Za-z0-9/._+,:@%-]+$")
    foreach(korvelin_special IN ITEMS "\\" "\"" "`" "$")
      string(REPLACE "${korvelin_special}" "\\${korvelin_special}" korvelin_exec "${korvelin_exec}")
    endforeach()
    # Then the value's own escape: every backslash doubled.
    string(REPLACE "\\" "\\\\" korvelin_exec "\"${korvelin_exec}\"")
  endif()
  file(READ "${template}" korvelin_entry)
  string(REPLACE "@KORVELIN_EXEC@" "${korvelin_exec}" korvelin_entry "${korvelin_entry}")
  korvelin_install_made("${name}" share/applications "${korvelin_entry}")
endmacro()

# The manifest: every file installed so far relative to the prefix with its hash, itself,
# then the folders noted at the start.
macro(korvelin_write_manifest)
  korvelin_prefix_root(korvelin_root)
  # CMake records a DESTDIR install's files without DESTDIR.
  string(REGEX REPLACE "/+$" "" korvelin_prefix "${CMAKE_INSTALL_PREFIX}")
  string(LENGTH "${korvelin_prefix}/" korvelin_skip)
  set(korvelin_lines)
  foreach(korvelin_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    string(FIND "${korvelin_file}" "${korvelin_prefix}/" korvelin_at)
    if(NOT korvelin_at EQUAL 0)
      message(FATAL_ERROR "установлен файл вне префикса: ${korvelin_file}")
    endif()
    string(SUBSTRING "${korvelin_file}" ${korvelin_skip} -1 korvelin_relative)
    file(SHA256 "${korvelin_root}/${korvelin_relative}" korvelin_hash)
    list(APPEND korvelin_lines "${korvelin_hash}  ${korvelin_relative}")
  endforeach()
  list(REMOVE_DUPLICATES korvelin_lines)
  list(APPEND korvelin_lines ${KORVELIN_MANIFEST})
  list(APPEND korvelin_lines ${KORVELIN_NEW_FOLDERS})
  list(JOIN korvelin_lines "\n" korvelin_text)
  get_filename_component(korvelin_manifest_name ${KORVELIN_MANIFEST} NAME)
  get_filename_component(korvelin_manifest_folder ${KORVELIN_MANIFEST} DIRECTORY)
  korvelin_install_made(${korvelin_manifest_name} ${korvelin_manifest_folder} "${korvelin_text}\n")
  # The folders this install made are 0755 whatever the umask (CMake's own folder
  # permissions pass through it).
  foreach(korvelin_folder IN LISTS KORVELIN_NEW_FOLDERS)
    if(IS_DIRECTORY "${korvelin_root}/${korvelin_folder}")
      file(CHMOD "${korvelin_root}/${korvelin_folder}" DIRECTORY_PERMISSIONS
           OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endmacro()
