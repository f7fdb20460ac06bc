# Puts the man page's Markdown together: tarvo-hwdb.md with the sections of commands/*.md, in
# alphabetical order, where its commands marker stands.
#   cmake -DSOURCE_DIR=tools/man -DVERSION=1.0.0 -DDOC_DIR=/usr/share/doc/tarvo-hwdb \
#         -DOUTPUT=tarvo-hwdb.md -P assemble.cmake
cmake_policy(VERSION 3.16)
file(READ ${SOURCE_DIR}/tarvo-hwdb.md page)
file(GLOB sections LIST_DIRECTORIES false ${SOURCE_DIR}/commands/*.md)
list(SORT sections)
set(commands "")
foreach(section ${sections})
  file(READ ${section} text)
  string(APPEND commands "${text}\n")
endforeach()
string(REGEX REPLACE "<!-- The sections of tools/man/commands[^\n]*-->\n" "${commands}" page
       "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@DOC_DIR@" "${DOC_DIR}" page "${page}")
file(WRITE ${OUTPUT}.new "${page}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
