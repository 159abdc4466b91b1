# Installation as a desktop program (GNU directories) and the Debian package.
include(GNUInstallDirs)

# The conversion kit lives in the program's own library folder; the program finds
# it from its own location (the path from the program's folder is compiled in).
set(TESSALINE_PKGLIBDIR "lib/tessaline")
file(RELATIVE_PATH TESSALINE_PKGLIBDIR_FROM_BIN
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${TESSALINE_PKGLIBDIR})
target_compile_definitions(core PRIVATE TESSALINE_PKGLIBDIR_FROM_BIN="${TESSALINE_PKGLIBDIR_FROM_BIN}")

install(TARGETS Tessaline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS jcode LIBRARY DESTINATION ${TESSALINE_PKGLIBDIR} NAMELINK_SKIP)

set(desktop ${PROJECT_SOURCE_DIR}/res/desktop)
install(FILES ${desktop}/Tessaline.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/org.example.tessaline.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${desktop}/Tessaline.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Completion of switches, settings keys and queue names, loaded by bash-completion on demand.
install(FILES ${PROJECT_SOURCE_DIR}/res/completion/Tessaline DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
foreach(size 16 32 48 64 128 256)
  install(FILES ${desktop}/Tessaline-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME Tessaline.png)
endforeach()

# The manual page and the package's changelog go compressed, as Debian has them.
find_program(GZIP gzip REQUIRED)
set(gzipped ${CMAKE_BINARY_DIR}/gzipped)
foreach(pair "Tessaline.1;Tessaline.1.gz" "Tessaline.ja.1;Tessaline.ja.1.gz" "changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(OUTPUT ${gzipped}/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gzipped}
    COMMAND ${GZIP} -9 -n -c ${desktop}/${source} > ${gzipped}/${target}
    DEPENDS ${desktop}/${source} VERBATIM)
  list(APPEND gzipped_files ${gzipped}/${target})
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${gzipped_files})
install(FILES ${gzipped}/Tessaline.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The Japanese page where man finds it under a Japanese locale.
install(FILES ${gzipped}/Tessaline.ja.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 RENAME Tessaline.1.gz)
install(FILES ${gzipped}/changelog.gz ${desktop}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaline)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tessaline developers")
set(CPACK_PACKAGE_CONTACT "The Tessaline developers <maintainers@tessaline.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print many plain-text files as one paginated document")
# The extended description: lines joined by newlines, each indented by CPack.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tessaline lists the files of a folder, optionally with its subfolders,"
  "narrowed by wildcard masks, and prints the ticked files one after another"
  "as one continuous, paginated document with file-name headings, headers and"
  "footers, line numbers and Japanese line-breaking rules, to a printer or a"
  "PDF file. A preview shows the pages exactly as they will print."
  "."
  "Shift_JIS, EUC-JP and ISO-2022-JP text is read. A batch mode prints"
  "without a window, for scripts and servers.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tessaline developers <maintainers@tessaline.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tessaline.example.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library dependency names them: the Japanese fonts the
# default faces stand for, the platform plugins of the toolkit and its Japanese
# texts (the print, page setup and font dialogs).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-qpa-plugins, qt6-translations-l10n")
# Faces for the scripts the Japanese fonts lack (Noto, Noto CJK) and emoji with
# outlines (Symbola), found through fontconfig where a character needs them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme, gvfs-bin | gvfs, fonts-noto-core, fonts-noto-cjk, fonts-symbola")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

# Highlighting definitions of our own, for languages GNU Source-highlight lacks: in
# the program's data folder, found from the program's location; the build folder
# gets the same layout, so that the program and the tests find them there too.
set(TESSALINE_HIGHLIGHTDIR "${CMAKE_INSTALL_DATADIR}/tessaline/highlight")
file(RELATIVE_PATH TESSALINE_HIGHLIGHT_FROM_BIN
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${TESSALINE_HIGHLIGHTDIR})
target_compile_definitions(highlight PRIVATE TESSALINE_HIGHLIGHT_FROM_BIN="${TESSALINE_HIGHLIGHT_FROM_BIN}")
file(GLOB own_definitions CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/res/highlight/*.lang)
install(FILES ${own_definitions} DESTINATION ${TESSALINE_HIGHLIGHTDIR})
get_filename_component(build_highlight_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${TESSALINE_HIGHLIGHT_FROM_BIN} ABSOLUTE)
foreach(definition ${own_definitions})
  get_filename_component(definition_name ${definition} NAME)
  configure_file(${definition} ${build_highlight_dir}/${definition_name} COPYONLY)
endforeach()
