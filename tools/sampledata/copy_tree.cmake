# Copies the sample data tree of build folder FROM into build folder TO: each top folder its manifest
# names, the recorded demos' summary and, last, the manifest itself (which marks the tree as written).
file(STRINGS ${FROM}/sampledata.manifest folders)
foreach(folder IN LISTS folders)
  file(REMOVE_RECURSE ${TO}/${folder})
  file(COPY ${FROM}/${folder} DESTINATION ${TO})
endforeach()
file(COPY ${FROM}/sampledata.demos ${FROM}/sampledata.manifest DESTINATION ${TO})
# Copies keep their times: the two marks are made new, so the build sees them as made after their inputs.
file(TOUCH ${TO}/sampledata.demos ${TO}/sampledata.manifest)
