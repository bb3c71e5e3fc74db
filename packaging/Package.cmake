# The Debian package: cmake --build build --target package. Included from the
# top-level list, where CPack has to be set up; the files are the install
# rules of packaging/CMakeLists.txt and src/gui.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME loudmill)
set(CPACK_PACKAGE_VENDOR "The Loudmill developers")
set(CPACK_PACKAGE_CONTACT "The Loudmill developers <loudmill@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Increase the sound volume of audio files in a batch")
# One text: the lines are joined here, since a list would be joined with ";".
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Loudmill raises the volume of audio files in a batch, running FFmpeg once"
  "per file. It writes MP3, WAV, WMA, OGG, FLAC, AC3, AAC, M4A and Opus, can"
  "bring every file to the same loudness, never replaces a file unless told"
  "to, and has a window in ten languages and a batch mode for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://loudmill.example.org/")
# The libraries come from what the program and its encoder copy link,
# worked out by dpkg-shlibdeps. ffmpeg is named as well: the program folder
# holds a copy of its encoder, made from the package of the same release.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins are loaded, not linked, so no library names them:
# without them no window opens. The SVG plugin only draws theme icons drawn
# as SVG; the program has its own icons to fall back on. TagLib writes the
# outputs' loudness tags and libebur128 measures loudness; they are named as well so that a package built where
# shlibdeps cannot see them still asks for them. So is ICU, whose plural rules
# choose each count's form (Qt's own package needs it too, Debian 12: libicu72).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, qt6-qpa-plugins, libtag1v5, libebur128-1, libicu72")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6")
include(CPack)
