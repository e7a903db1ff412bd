// The one source of the targets that hold the precompiled headers (cmake/Q804Targets.cmake);
// they compile nothing else.
