# Installation and the Debian package.
#
#   bin/vitrelle                        the host program
#   lib/vitrelle/                       the plug-in, the model importer, the platform library
#   lib/vitrelle/VitrelleIIISaves/      the looks, in the dialog's preset folder
#   lib/vitrelle/samples/               the sample clip's photographs
#   lib/frei0r-1/vitrelle.so            the frei0r filter, where ffmpeg, MLT and GStreamer look
#   share/doc/vitrelle/                 README and the user guide (also beside the plug-in)
#   share/kdenlive/effects/             the Kdenlive effect description
#
# Every binary finds its libraries through a RUNPATH relative to itself, so the
# tree works under any prefix without environment variables.
if(TARGET vitrelle)
  set_target_properties(vitrelle PROPERTIES INSTALL_RPATH "$ORIGIN/../lib/vitrelle")
  install(TARGETS vitrelle RUNTIME DESTINATION bin)
endif()
foreach(library vitrellefx meshport vitrelleplatform)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION lib/vitrelle)
  endif()
endforeach()
if(TARGET vitrelle_frei0r)
  install(TARGETS vitrelle_frei0r LIBRARY DESTINATION lib/frei0r-1)
  install(FILES ${CMAKE_SOURCE_DIR}/adapters/frei0r/kdenlive/frei0r_vitrelle.xml
    DESTINATION share/kdenlive/effects)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/looks/ DESTINATION lib/vitrelle/VitrelleIIISaves
  FILES_MATCHING PATTERN "*.vt3" PATTERN "*.vts" PATTERN "*.3ds" PATTERN "*.wrl" PATTERN "looks.txt")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/tests/data/pictures/ DESTINATION lib/vitrelle/samples
  FILES_MATCHING PATTERN "*.png")
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/vitrelle)
install(FILES ${CMAKE_SOURCE_DIR}/docs/looks.png DESTINATION share/doc/vitrelle/docs) # the README's picture
# The user guide: beside the plug-in, where its Help button looks, and with the documentation.
set(VT_GUIDE ${CMAKE_SOURCE_DIR}/ui/dialog/help/vitrellefx.html)
if(EXISTS ${VT_GUIDE})
  install(FILES ${VT_GUIDE} DESTINATION lib/vitrelle)
  install(FILES ${VT_GUIDE} DESTINATION share/doc/vitrelle)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/ui/dialog/help/images DESTINATION lib/vitrelle)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/ui/dialog/help/images DESTINATION share/doc/vitrelle)
endif()

# cpack -G DEB in a build configured with -DCMAKE_INSTALL_PREFIX=/usr (scripts/package).
set(CPACK_PACKAGE_NAME vitrelle)
set(CPACK_PACKAGE_VENDOR "Orvanne")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Refractive glass video effect: command line and frei0r filter")
set(CPACK_PACKAGE_DESCRIPTION "Vitrelle draws refractive glass lenses, crystals and imported 3D models \
over video. The package holds the vitrelle command-line program and a frei0r filter for ffmpeg, MLT \
(Kdenlive, Shotcut, Flowblade) and GStreamer.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vitrelle developers <vitrelle@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Text in the setup dialog and the demo needs a font the libraries do not name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, melt, gstreamer1.0-plugins-bad, kdenlive")
include(CPack)
