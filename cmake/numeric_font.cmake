# The Barlow Semi Condensed SemiBold face of the numbers, from its npm package (no Debian package holds
# it), fetched once per build folder and embedded as the resource ":/fonts/BarlowSemiCondensed-SemiBold.ttf".
set(KES_FONT_PACKAGE "@expo-google-fonts/barlow-semi-condensed@0.4.1")
set(KES_FONT_MEMBER "package/600SemiBold/BarlowSemiCondensed_600SemiBold.ttf")

function(kes_add_numeric_font target)
    set(dir ${CMAKE_BINARY_DIR}/fonts)
    set(font ${dir}/BarlowSemiCondensed-SemiBold.ttf)
    if(NOT EXISTS ${font})
        find_program(KES_NPM npm REQUIRED)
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
        file(ARCHIVE_EXTRACT INPUT ${dir}/pack/${tarball} DESTINATION ${dir}/pack PATTERNS ${KES_FONT_MEMBER})
        file(RENAME ${dir}/pack/${KES_FONT_MEMBER} ${font})
        file(REMOVE_RECURSE ${dir}/pack ${dir}/npm-cache)
    endif()
    qt_add_resources(${target} kes_numeric_font PREFIX /fonts BASE ${dir} FILES ${font})
endfunction()
