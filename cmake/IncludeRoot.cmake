# Every library of the project shows its headers only to itself and to what links it, so that an
# include running the wrong way (the piece including the window, the synthesizer including the
# sound device) does not build. Headers are written from the source root ("app/piece/Piece.h"),
# so a shared root (the source folder itself) would show every header to every target; instead
# each library gets a root of its own in the build tree holding one link, to its own folder.

# veltikan_include_root(Target): Target's folder (the current source folder) becomes its public
# include root, under its path from the source root.
function(veltikan_include_root Target)
  file(RELATIVE_PATH Folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(Root ${CMAKE_BINARY_DIR}/include-roots/${Target})
  get_filename_component(Parent ${Root}/${Folder} DIRECTORY)
  file(MAKE_DIRECTORY ${Parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${Root}/${Folder} SYMBOLIC)
  target_include_directories(${Target} PUBLIC ${Root})
endfunction()
