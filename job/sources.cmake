# A list job from request to file, its runner on a thread of its own, and
# the checks of the paths it is given.
target_sources(folvex_core PRIVATE
  job/DefaultListPath.cpp
  job/JobFrame.cpp
  job/ListJob.cpp
  job/ListJobRunner.cpp
  job/MakeListCheck.cpp
  job/PathCheck.cpp
  job/TemporaryFile.cpp
)
