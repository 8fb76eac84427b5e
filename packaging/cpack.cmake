# The Debian package: `cpack -G DEB` in the build directory. Run-time
# dependencies come from dpkg-shlibdeps (Qt 6 base, RtMidi, libjpeg62-turbo,
# ALSA, JACK library); the JACK server is only recommended, since ALSA ports
# work without it.
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "Quorvane developers")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <quorvane@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote-control editor for the Behringer DEQ2496")
set(CPACK_PACKAGE_DESCRIPTION "Quorvane edits a Behringer Ultra-Curve Pro DEQ2496 stereo digital
equalizer from a PC over MIDI System Exclusive, on ALSA or JACK MIDI
ports. It finds the device, reads its whole setting and shows every
parameter on tabbed pages: graphic, parametric and dynamic EQ, delay,
bypass, I/O, analyser and meters, presets and screen dump.
.
The package also holds quorvane-virtual-deq2496, a DEQ2496 in software
on MIDI ports of its own, for trying the editor without a device.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Stripping keeps the .comment section; it is removed before packing.
set(CPACK_QUORVANE_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/remove_comment_sections.cmake")
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS jackd2)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
