# Fails when a file reaches a header of a layer above its own, directly or
# through the headers it includes:
#   core <- domain <- infrastructure (the store) <- application (services) <- ui
# Usage: cmake -DSRC_ROOT=<src> -P check_layers.cmake
# The interface reaches the infrastructure (the store, the cloud clients, the
# backup file, the error queue) only through the services, and never the
# engine beneath the store; of the interface, only the shell reaches the shell.
cmake_minimum_required(VERSION 3.25)
set(rules
  "app/core|app/domain,app/infrastructure,app/application,ui/"
  "app/domain|app/infrastructure,app/application,ui/"
  "app/infrastructure|app/application,ui/"
  "app/application|ui/"
  "ui|app/infrastructure/,<SQLiteCpp/,<sqlite3.h")
# Within the interface the shell stands above the areas and the widgets: it
# builds their pages, and none of them reaches back into it.
foreach(area IN ITEMS widgets dashboard purchases suppliers checks check_printing expenses money sales
                      sales_invoices reports users cloud)
  list(APPEND rules "ui/${area}|ui/shell/")
endforeach()

# The includes of one file: quoted ones as paths under SRC_ROOT, angled ones as "<name>".
function(direct_includes source out)
  get_property(known GLOBAL PROPERTY "layers_direct_${source}" SET)
  if(known)
    get_property(result GLOBAL PROPERTY "layers_direct_${source}")
  else()
    set(result "")
    if(EXISTS "${SRC_ROOT}/${source}")
      file(STRINGS "${SRC_ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
      foreach(line IN LISTS lines)
        if(line MATCHES "include[ \t]*\"([^\"]+)\"")
          list(APPEND result "${CMAKE_MATCH_1}")
        elseif(line MATCHES "include[ \t]*<([^>]+)>")
          list(APPEND result "<${CMAKE_MATCH_1}>")
        endif()
      endforeach()
    endif()
    set_property(GLOBAL PROPERTY "layers_direct_${source}" "${result}")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Every header a file reaches, each with the file that includes it ("header|by").
function(reached_includes source out)
  set(seen "")
  set(edges "")
  set(queue "${source}")
  while(queue)
    list(POP_FRONT queue current)
    direct_includes("${current}" includes)
    foreach(include IN LISTS includes)
      if(NOT include IN_LIST seen)
        list(APPEND seen "${include}")
        list(APPEND edges "${include}|${current}")
        if(NOT include MATCHES "^<")
          list(APPEND queue "${include}")
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} "${edges}" PARENT_SCOPE)
endfunction()

set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 layer)
  list(GET parts 1 forbidden)
  string(REPLACE "," ";" forbidden "${forbidden}")
  file(GLOB_RECURSE sources RELATIVE "${SRC_ROOT}" "${SRC_ROOT}/${layer}/*.h" "${SRC_ROOT}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    reached_includes("${source}" edges)
    foreach(edge IN LISTS edges)
      string(REPLACE "|" ";" edge "${edge}")
      list(GET edge 0 include)
      list(GET edge 1 by)
      foreach(prefix IN LISTS forbidden)
        string(FIND "${include}" "${prefix}" at)
        if(at EQUAL 0)
          if(by STREQUAL source)
            list(APPEND violations "${source}: ${include}")
          else()
            list(APPEND violations "${source}: ${include} (through ${by})")
          endif()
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
