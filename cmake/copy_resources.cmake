# Copies the packaged resource folders beside the program; a folder that does
# not exist yet is skipped.
foreach(pair IN ITEMS "${SRC_ROOT}/assets|${DEST_ROOT}/assets" "${SRC_ROOT}/src/ui/assets|${DEST_ROOT}/ui/assets")
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  if(EXISTS "${from}")
    file(MAKE_DIRECTORY "${to}")
    file(COPY "${from}/" DESTINATION "${to}")
  endif()
endforeach()
