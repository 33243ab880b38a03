# Compiles the JUCE modules once into one static library that the application,
# the tests, the tools and the benchmarks all link against.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(OSKRA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(OSKRA_IMAGE REQUIRED IMPORTED_TARGET zlib libpng libjpeg)
pkg_check_modules(OSKRA_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(OSKRA_JACK REQUIRED IMPORTED_TARGET jack)

add_library(oskra_juce STATIC)

target_link_libraries(oskra_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::OSKRA_CODECS
        PkgConfig::OSKRA_IMAGE
        PkgConfig::OSKRA_CURL
        PkgConfig::OSKRA_JACK)

target_compile_definitions(oskra_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_CURL=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_APPLICATION_NAME_STRING="Oskra"
        JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")

# Re-export what the modules' own targets give the library, so that code which
# includes the module headers sees the same configuration.
target_compile_definitions(oskra_juce INTERFACE $<TARGET_PROPERTY:oskra_juce,COMPILE_DEFINITIONS>)
target_include_directories(oskra_juce INTERFACE $<TARGET_PROPERTY:oskra_juce,INCLUDE_DIRECTORIES>)
target_link_libraries(oskra_juce PUBLIC rt dl pthread)

set_target_properties(oskra_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE's own headers warn a lot under GCC 12; keep warnings out of the module build.
target_compile_options(oskra_juce PRIVATE -w)

# JUCE's plug-in hosting calls into plug-ins built elsewhere, whose types the
# undefined-behaviour sanitizer cannot see: its vptr check would stop the first
# call into any third-party plug-in. Everything else keeps the check.
if(OSKRA_SANITIZE STREQUAL "address")
    get_target_property(juce_processors_sources juce::juce_audio_processors INTERFACE_SOURCES)
    foreach(source IN LISTS juce_processors_sources)
        if(source MATCHES "juce_audio_processors\\.cpp$")
            set_source_files_properties("${source}" PROPERTIES COMPILE_OPTIONS "-fno-sanitize=vptr")
        endif()
    endforeach()

    # JUCE's FLAC reader scales negative samples with a left shift, which
    # C++17 calls undefined but every compiler does as a multiplication (and
    # C++20 defines); without this a FLAC file with a negative sample stops the
    # sanitizer build.
    get_target_property(juce_formats_sources juce::juce_audio_formats INTERFACE_SOURCES)
    foreach(source IN LISTS juce_formats_sources)
        if(source MATCHES "juce_audio_formats\\.cpp$")
            set_source_files_properties("${source}" PROPERTIES COMPILE_OPTIONS "-fno-sanitize=shift-base")
        endif()
    endforeach()
endif()
