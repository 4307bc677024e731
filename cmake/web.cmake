# Dependencies of the browser build: static libraries compiled from Debian's source packages by
# tools/build-web.sh into BRAMBLE_WEB_PREFIX, under the names the rest of the build links.
set(BRAMBLE_WEB_PREFIX "" CACHE PATH "Prefix holding the web build's dependencies")
list(PREPEND CMAKE_PREFIX_PATH "${BRAMBLE_WEB_PREFIX}")
list(PREPEND CMAKE_FIND_ROOT_PATH "${BRAMBLE_WEB_PREFIX}")

find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(pugixml REQUIRED CONFIG)
find_package(Threads REQUIRED)

# Static add-on builds export only their -static targets.
foreach(pair "SDL2::SDL2;SDL2::SDL2-static" "SDL2_image::SDL2_image;SDL2_image::SDL2_image-static"
             "SDL2_ttf::SDL2_ttf;SDL2_ttf::SDL2_ttf-static"
             "SDL2_mixer::SDL2_mixer;SDL2_mixer::SDL2_mixer-static")
  list(GET pair 0 name)
  list(GET pair 1 real)
  if(NOT TARGET ${name})
    add_library(${name} INTERFACE IMPORTED)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES ${real})
  endif()
endforeach()

foreach(lib z sqlite3 freetype png16)
  find_library(BRAMBLE_WEB_${lib} ${lib} PATHS "${BRAMBLE_WEB_PREFIX}/lib" NO_DEFAULT_PATH REQUIRED)
endforeach()
# The add-ons' package files may have found zlib already.
if(NOT TARGET ZLIB::ZLIB)
  add_library(ZLIB::ZLIB STATIC IMPORTED)
  set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION "${BRAMBLE_WEB_z}"
    INTERFACE_INCLUDE_DIRECTORIES "${BRAMBLE_WEB_PREFIX}/include")
endif()
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${BRAMBLE_WEB_sqlite3}"
  INTERFACE_INCLUDE_DIRECTORIES "${BRAMBLE_WEB_PREFIX}/include")
set(RAPIDJSON_INCLUDE_DIRS "${BRAMBLE_WEB_PREFIX}/include")

# The page: index.html with the game's .js/.wasm and the content packed beside it.
function(bramble_web_program target)
  set(web ${CMAKE_SOURCE_DIR}/web)
  # CMake mangles a `$` in an inline option: these go through a response file.
  file(WRITE ${CMAKE_BINARY_DIR}/web-link.rsp
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]\n")
  # The page's own scripts, each on one concern, run in this order before the game starts.
  set(scripts ${web}/pre.js ${web}/screen.js ${web}/sound.js)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".js"
    LINK_DEPENDS "${scripts};${web}/lib.js")
  target_link_options(${target} PRIVATE
    "@${CMAKE_BINARY_DIR}/web-link.rsp"
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=5242880
    -sEXPORTED_FUNCTIONS=_main,_bramble_command
    -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS
    -lidbfs.js
    "SHELL:--js-library ${web}/lib.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/res@/res")
  # Chinese's own font and captions are a package of their own, loaded only in Chinese.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND python3 ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py
            $<TARGET_FILE_DIR:${target}>/zh.data --preload ${CMAKE_SOURCE_DIR}/res_cn@/res_cn
            --js-output=$<TARGET_FILE_DIR:${target}>/zh.js
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  foreach(script ${scripts})
    target_link_options(${target} PRIVATE "SHELL:--pre-js ${script}")
  endforeach()
  # The page itself is web/index.html, copied beside the output (Debian's emscripten cannot
  # minify a generated page).
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${web}/index.html ${web}/loading.js
            $<TARGET_FILE_DIR:${target}>/)
endfunction()
