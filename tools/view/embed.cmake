# Writes a header that holds the page's template, style and script as
# character arrays, so korvo-view carries them and needs no files at run time.
# cmake -DOUTPUT=header -DHTML=... -DCSS=... -DJS=... -P embed.cmake
set(text "// Generated from tools/view/page by embed.cmake; edit those files instead.\n#pragma once\n\nnamespace korvo::view::assets {\n")
foreach(pair "pageHtml;${HTML}" "pageCss;${CSS}" "pageJs;${JS}")
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(([^,]*,){16})" "\\1\n" bytes "${bytes}")
  string(APPEND text "inline constexpr char ${name}[] = {\n${bytes}0};\n")
endforeach()
string(APPEND text "}  // namespace korvo::view::assets\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
