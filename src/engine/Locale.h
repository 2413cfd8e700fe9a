#pragma once
// The system's preferred languages, most preferred first.

#include <string>
#include <vector>

namespace eng {

/// The user's preferred locales as "language" or "language_COUNTRY" ("de_DE", "pt_BR", "fr"),
/// most preferred first; empty when the system names none. From SDL_GetPreferredLocales: on
/// Linux it reads LANG, then the list in LANGUAGE (not LC_ALL); on Android, the device's list.
std::vector<std::string> preferredLocales();

}  // namespace eng
