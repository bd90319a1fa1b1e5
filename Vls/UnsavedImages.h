// The question asked once before images with unsaved changes go (Quit,
// Close All): it names them, so that the user can keep working and save
// them.
#pragma once

#include <string>

// The listed images with unsaved changes by name (eight at most, then how
// many more), followed by `ask`; empty when no image has unsaved changes.
std::string Qv__UnsavedImagesQuestion(const char *ask);
