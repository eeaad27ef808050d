# Fails when a file includes a header of a layer above its own:
#   core <- domain <- infrastructure (the store) <- application (services) <- ui
# Usage: cmake -DSRC_ROOT=<src> -P check_layers.cmake
# The interface may use the cloud clients and diagnostics of the
# infrastructure, never the store: its connections, area stores and repositories.
set(store_parts sqlite_ store/ repositories/ accounts/ checks/ expenses/ ledger/ loans/
  purchases/ sales/ withdrawals/
)
list(TRANSFORM store_parts PREPEND "app/infrastructure/")
list(JOIN store_parts "," store)
set(rules
  "app/core|app/domain,app/infrastructure,app/application,ui/"
  "app/domain|app/infrastructure,app/application,ui/"
  "app/infrastructure|app/application,ui/"
  "app/application|ui/"
  "ui|${store}")
set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 layer)
  list(GET parts 1 forbidden)
  string(REPLACE "," ";" forbidden "${forbidden}")
  file(GLOB_RECURSE sources "${SRC_ROOT}/${layer}/*.h" "${SRC_ROOT}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      foreach(prefix IN LISTS forbidden)
        if(line MATCHES "\"${prefix}")
          file(RELATIVE_PATH shown "${SRC_ROOT}" "${source}")
          list(APPEND violations "${shown}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes across the layers:\n  ${text}")
endif()
message(STATUS "Layers: no include across them")
