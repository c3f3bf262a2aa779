# Manual pages are installed gzipped, as Debian installs them; the source tree
# keeps them plain so `man -l docs/korvo.1` reads them before any build. gzip -n
# leaves the name and time out, so two builds of one page give the same bytes.
find_program(KORVO_GZIP gzip)

function(korvo_install_manual page)
  get_filename_component(name ${page} NAME)
  set(source ${PROJECT_SOURCE_DIR}/${page})
  if(NOT KORVO_GZIP)
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
    return()
  endif()
  set(packed ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${packed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND ${KORVO_GZIP} -9 -n -c ${source} > ${packed}
                     DEPENDS ${source} VERBATIM)
  add_custom_target(manual-${name} ALL DEPENDS ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endfunction()
