# The Barlow Semi Condensed SemiBold face of the numbers, from its npm package (no Debian package holds
# it): fetched once per build folder, checked against its known digest, embedded as the resource
# ":/fonts/BarlowSemiCondensed-SemiBold.ttf"; its licence is copied beside the program.
set(KES_FONT_PACKAGE "@expo-google-fonts/barlow-semi-condensed@0.4.1")
set(KES_FONT_MEMBER "package/600SemiBold/BarlowSemiCondensed_600SemiBold.ttf")
set(KES_FONT_LICENCE_MEMBER "package/LICENSE_FONT")
set(KES_FONT_SHA256 "79cf445385d8ab9b40aa035fec63ab58dfcc731f821077d4991869596e92dbcf")
set(KES_FONT_LICENCE_NAME "BarlowSemiCondensed-OFL.txt")

function(kes_fetch_numeric_font dir)
    set(font ${dir}/BarlowSemiCondensed-SemiBold.ttf)
    set(licence ${dir}/${KES_FONT_LICENCE_NAME})
    if(EXISTS ${font} AND EXISTS ${licence})
        return()
    endif()
    find_program(KES_NPM npm)
    if(NOT KES_NPM)
        message(FATAL_ERROR
                "npm is needed to fetch the numbers' font; run ./dev to install the build dependencies")
    endif()
    file(REMOVE_RECURSE ${dir}/pack)
    file(MAKE_DIRECTORY ${dir}/pack)
    # Its own cache: a build with no home folder (a container, cron) still has one.
    execute_process(
        COMMAND ${KES_NPM} pack ${KES_FONT_PACKAGE} --silent --cache ${dir}/npm-cache
                --pack-destination ${dir}/pack
        RESULT_VARIABLE packed
        OUTPUT_VARIABLE tarball
        ERROR_VARIABLE problem
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT packed EQUAL 0)
        message(FATAL_ERROR "npm couldn't fetch ${KES_FONT_PACKAGE}: ${problem}")
    endif()
    file(ARCHIVE_EXTRACT INPUT ${dir}/pack/${tarball} DESTINATION ${dir}/pack
         PATTERNS ${KES_FONT_MEMBER} ${KES_FONT_LICENCE_MEMBER})
    file(SHA256 ${dir}/pack/${KES_FONT_MEMBER} digest)
    if(NOT digest STREQUAL KES_FONT_SHA256)
        message(FATAL_ERROR "${KES_FONT_PACKAGE} holds another font than the pinned one (SHA-256 ${digest})")
    endif()
    file(RENAME ${dir}/pack/${KES_FONT_LICENCE_MEMBER} ${licence})
    file(RENAME ${dir}/pack/${KES_FONT_MEMBER} ${font})
    file(REMOVE_RECURSE ${dir}/pack ${dir}/npm-cache)
endfunction()

# Embeds the face in target and ships its licence beside program.
function(kes_add_numeric_font target program)
    set(dir ${CMAKE_BINARY_DIR}/fonts)
    kes_fetch_numeric_font(${dir})
    # Uncompressed, so the font database reads the face in place.
    qt_add_resources(${target} kes_numeric_font PREFIX /fonts BASE ${dir}
                     FILES ${dir}/BarlowSemiCondensed-SemiBold.ttf OPTIONS --no-compress)
    add_custom_command(TARGET ${program} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dir}/${KES_FONT_LICENCE_NAME}
                               $<TARGET_FILE_DIR:${program}>
                       VERBATIM)
    install(FILES ${dir}/${KES_FONT_LICENCE_NAME} DESTINATION bin)
endfunction()
