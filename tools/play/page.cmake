# Lays out the page folder: the page's own files, korvo-view's replay (its
# script and style as they are, its template with them as files instead of
# inline, since the page allows no inline script), and the examples.
# cmake -DPAGE=out -DSOURCE=tools/play/page -DVIEW=tools/view/page -DEXAMPLES=examples -P page.cmake
file(GLOB own ${SOURCE}/*)
file(COPY ${own} ${VIEW}/view.js ${VIEW}/view.css DESTINATION ${PAGE})

file(READ ${VIEW}/view.html viewer)
string(REGEX REPLACE "<style>[^<]*</style>" "<link rel=\"stylesheet\" href=\"view.css\">" viewer "${viewer}")
string(REPLACE "@header@" "" viewer "${viewer}")
string(REPLACE "@data@" "" viewer "${viewer}")
string(REGEX REPLACE "<script>[^<]*</script>" "<script src=\"viewer.js\"></script>" viewer "${viewer}")
string(REPLACE "<head>\n" "<head>\n<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'\">\n" viewer "${viewer}")
if(viewer MATCHES "<script>" OR viewer MATCHES "<style>" OR NOT viewer MATCHES "viewer.js")
  message(FATAL_ERROR "korvo-view's template no longer has the inline style and script this file replaces")
endif()
file(WRITE ${PAGE}/viewer.html.tmp "${viewer}")
file(COPY_FILE ${PAGE}/viewer.html.tmp ${PAGE}/viewer.html ONLY_IF_DIFFERENT)
file(REMOVE ${PAGE}/viewer.html.tmp)

file(GLOB examples RELATIVE ${EXAMPLES} ${EXAMPLES}/*.red ${EXAMPLES}/extended/*.red)
list(SORT examples)
file(MAKE_DIRECTORY ${PAGE}/examples/extended)
set(list "")
foreach(name ${examples})
  configure_file(${EXAMPLES}/${name} ${PAGE}/examples/${name} COPYONLY)
  string(APPEND list "${name}\n")
endforeach()
file(WRITE ${PAGE}/examples/list.txt "${list}")
