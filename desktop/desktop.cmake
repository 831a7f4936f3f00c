# Korvelin as a program of the Linux desktop: the icon (drawn in desktop/korvelin.svg, with
# a drawing of its own for 16 px, desktop/korvelin-16.svg; its PNG sizes and the window's
# compiled-in 32 × 32 bitmap made from them at build time),
# the desktop entry, the AppStream file, the manual page, and the install rules behind
# `make install`, `make uninstall` and `make package`. Included from the top CMakeLists.

set(KORVELIN_DESKTOP_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KORVELIN_DESKTOP_OUT ${CMAKE_BINARY_DIR}/desktop)

# The identity as core/base/version.hpp names it, and the newest release of the changelog,
# which must be that version: nothing here types either again.
set(KORVELIN_VERSION_HEADER ${CMAKE_SOURCE_DIR}/core/base/version.hpp)
set(KORVELIN_CHANGELOG ${CMAKE_SOURCE_DIR}/ui/src/version/changelogText.ts)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${KORVELIN_VERSION_HEADER} ${KORVELIN_CHANGELOG})
file(READ ${KORVELIN_VERSION_HEADER} korvelin_version_header)
foreach(pair IN ITEMS VERSION:kVersion IDENTIFIER:kIdentifier PRODUCT:kProductName DESCRIPTION:kDescription
                      PACKAGE:kPackageName LICENCE:kLicence)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 constant)
  if(NOT korvelin_version_header MATCHES "${constant} = \"([^\"]+)\"")
    message(FATAL_ERROR "core/base/version.hpp names no ${constant}")
  endif()
  set(KORVELIN_${name} "${CMAKE_MATCH_1}")
endforeach()
file(STRINGS ${KORVELIN_CHANGELOG} korvelin_releases REGEX "^## " ENCODING UTF-8)
list(GET korvelin_releases 0 korvelin_newest)
if(NOT korvelin_newest MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) — ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
  message(FATAL_ERROR "the changelog's newest section is not \"## X.Y.Z — YYYY-MM-DD\": ${korvelin_newest}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL KORVELIN_VERSION)
  message(FATAL_ERROR "the changelog's newest section is ${CMAKE_MATCH_1}, the program is ${KORVELIN_VERSION}")
endif()
set(KORVELIN_RELEASE_DATE "${CMAKE_MATCH_2}")

# The long description, one text for the AppStream file and the package: paragraphs
# apart by an empty line.
set(KORVELIN_DESCRIPTION_TEXT ${KORVELIN_DESKTOP_DIR}/description.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORVELIN_DESCRIPTION_TEXT})
file(READ ${KORVELIN_DESCRIPTION_TEXT} korvelin_description)
if(korvelin_description MATCHES "[;<>&]")
  message(FATAL_ERROR "desktop/description.txt may not hold ; < > or &")
endif()
string(STRIP "${korvelin_description}" korvelin_description)
string(REGEX REPLACE "\n\n+" ";" korvelin_paragraphs "${korvelin_description}")
set(KORVELIN_DESCRIPTION_XML)
foreach(paragraph IN LISTS korvelin_paragraphs)
  string(REPLACE "\n" " " paragraph "${paragraph}")
  string(APPEND KORVELIN_DESCRIPTION_XML "    <p>${paragraph}</p>\n")
endforeach()
string(STRIP "${KORVELIN_DESCRIPTION_XML}" KORVELIN_DESCRIPTION_XML)
set(KORVELIN_DESCRIPTION_XML "    ${KORVELIN_DESCRIPTION_XML}")

# The files made from templates. The desktop entry's Exec is the installed program's
# absolute path, known only when it is installed: its mark stays for that step.
set(KORVELIN_EXEC "@KORVELIN_EXEC@")
set(KORVELIN_ENTRY_NAME ${KORVELIN_IDENTIFIER}.desktop)
set(KORVELIN_METAINFO_NAME ${KORVELIN_IDENTIFIER}.metainfo.xml)
configure_file(${KORVELIN_DESKTOP_DIR}/app.korvelin.desktop.desktop.in ${KORVELIN_DESKTOP_OUT}/entry.in @ONLY)
configure_file(${KORVELIN_DESKTOP_DIR}/app.korvelin.desktop.metainfo.xml.in
               ${KORVELIN_DESKTOP_OUT}/${KORVELIN_METAINFO_NAME} @ONLY)
configure_file(${KORVELIN_DESKTOP_DIR}/korvelin.1.in ${KORVELIN_DESKTOP_OUT}/korvelin.1 @ONLY)
configure_file(${KORVELIN_DESKTOP_DIR}/copyright.in ${KORVELIN_DESKTOP_OUT}/copyright @ONLY)
# What the package script reads (scripts/package.sh).
foreach(value IN ITEMS "${KORVELIN_VERSION}" "${KORVELIN_PRODUCT}" "${KORVELIN_PACKAGE}" "${KORVELIN_DESCRIPTION}"
                      "${KORVELIN_RELEASE_DATE}")
  if(value MATCHES "'")
    message(FATAL_ERROR "an identity value holds a quote: ${value}")
  endif()
endforeach()
file(WRITE ${KORVELIN_DESKTOP_OUT}/identity.sh
     "KORVELIN_VERSION='${KORVELIN_VERSION}'\nKORVELIN_PRODUCT='${KORVELIN_PRODUCT}'\nKORVELIN_PACKAGE='${KORVELIN_PACKAGE}'\n"
     "KORVELIN_DESCRIPTION='${KORVELIN_DESCRIPTION}'\nKORVELIN_RELEASE_DATE='${KORVELIN_RELEASE_DATE}'\n")

# The icon's PNG sizes, drawn by rsvg-convert (librsvg2-bin): 16 px from its own drawing on
# the pixel grid, every other size from the large one.
find_program(KORVELIN_RSVG_CONVERT rsvg-convert REQUIRED)
set(KORVELIN_ICON_SVG ${KORVELIN_DESKTOP_DIR}/korvelin.svg)
set(KORVELIN_ICON_SIZES 16 32 48 64 128 256)
set(korvelin_icon_pngs)
foreach(size IN LISTS KORVELIN_ICON_SIZES)
  set(png ${KORVELIN_DESKTOP_OUT}/icons/${size}x${size}/${KORVELIN_IDENTIFIER}.png)
  set(drawing ${KORVELIN_ICON_SVG})
  if(size EQUAL 16)
    set(drawing ${KORVELIN_DESKTOP_DIR}/korvelin-16.svg)
  endif()
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVELIN_DESKTOP_OUT}/icons/${size}x${size}
    COMMAND ${KORVELIN_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${drawing}
    DEPENDS ${drawing}
    COMMENT "Drawing the ${size} px icon"
    VERBATIM)
  list(APPEND korvelin_icon_pngs ${png})
endforeach()
add_custom_target(korvelin-icons ALL DEPENDS ${korvelin_icon_pngs})

# The window's default icon: the 32 px drawing as RGBA bytes, compiled into the shell.
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(icon-bitmap ${KORVELIN_DESKTOP_DIR}/icon_bitmap.cpp)
target_link_libraries(icon-bitmap PRIVATE PkgConfig::GDK_PIXBUF)
set_target_properties(icon-bitmap PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KORVELIN_DESKTOP_OUT})
set(KORVELIN_ICON_SOURCE ${KORVELIN_DESKTOP_OUT}/window_icon_bitmap.cpp)
set(KORVELIN_ICON_32 ${KORVELIN_DESKTOP_OUT}/icons/32x32/${KORVELIN_IDENTIFIER}.png)
add_custom_command(
  OUTPUT ${KORVELIN_ICON_SOURCE}
  # A checking build's leak report on the image library's caches would stop the build.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:icon-bitmap> ${KORVELIN_ICON_32}
          ${KORVELIN_ICON_SOURCE}
  DEPENDS icon-bitmap ${KORVELIN_ICON_32}
  COMMENT "Compiling in the 32 px window icon"
  VERBATIM)
add_library(korvelin_window_icon STATIC ${KORVELIN_ICON_SOURCE})
target_include_directories(korvelin_window_icon PRIVATE ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(korvelin_shell PRIVATE korvelin_window_icon)

# libcurl is loaded by name when the program first goes online, so no linker sees it: this
# probe links it, never installed, only so that the package's dependencies, computed from
# the libraries, take it in (scripts/package.sh).
add_executable(korvelin-curl-probe ${KORVELIN_DESKTOP_DIR}/curl_probe.cpp)
target_link_libraries(korvelin-curl-probe PRIVATE PkgConfig::CURL)
set_target_properties(korvelin-curl-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KORVELIN_DESKTOP_OUT})

# Install rules: `make install` (scripts/install.sh) and the package's staging run them.
# Folders are 0755 and files 0644 (the program 0755), whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(korvelin_readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(KORVELIN_INSTALL_FOLDERS bin share/applications share/metainfo share/man/man1 share/korvelin
    share/icons/hicolor/scalable/apps)
foreach(size IN LISTS KORVELIN_ICON_SIZES)
  list(APPEND KORVELIN_INSTALL_FOLDERS share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(CODE "include(\"${KORVELIN_DESKTOP_DIR}/install_steps.cmake\")
korvelin_note_new_folders(\"${KORVELIN_INSTALL_FOLDERS}\")")
install(TARGETS korvelin RUNTIME DESTINATION bin)
foreach(size IN LISTS KORVELIN_ICON_SIZES)
  install(FILES ${KORVELIN_DESKTOP_OUT}/icons/${size}x${size}/${KORVELIN_IDENTIFIER}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps PERMISSIONS ${korvelin_readable})
endforeach()
install(FILES ${KORVELIN_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${KORVELIN_IDENTIFIER}.svg PERMISSIONS ${korvelin_readable})
install(FILES ${KORVELIN_DESKTOP_OUT}/${KORVELIN_METAINFO_NAME} DESTINATION share/metainfo
        PERMISSIONS ${korvelin_readable})
install(FILES ${KORVELIN_DESKTOP_OUT}/korvelin.1 DESTINATION share/man/man1 PERMISSIONS ${korvelin_readable})
install(CODE "korvelin_install_entry(\"${KORVELIN_DESKTOP_OUT}/entry.in\" \"${KORVELIN_ENTRY_NAME}\")")
# Then the list of what this install wrote, kept in the prefix for `make uninstall`.
install(CODE "korvelin_write_manifest()")
