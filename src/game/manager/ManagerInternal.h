#pragma once
// Shared by the game manager's source files.

/// Logs "scene reference missing: <what>" once per name for the whole process.
void logMissingReference(const char* what);
