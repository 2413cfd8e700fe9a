#pragma once
// The languages the game speaks, and the player's choice among them.
//
// Each language is a text table "Languages/local_<code>" beside the English one. The choice is
// the settings-store key "Language", holding the language's id (below). Until the player picks
// one on the settings panel the key is absent and the game follows the system's preferred
// languages (eng::preferredLocales), falling back to English; once picked, the choice holds
// whatever the system says.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Languages {

struct Language {
    /// What the settings store keeps. Never renumber or reuse an id: stored choices name it.
    int id;
    /// ISO 639-1 code; the table is "local_" + code.
    const char* code;
    /// The language's name in itself, as the settings button shows it.
    const char* name;
    std::string table() const { return std::string("local_") + code; }
};

/// The settings-store key of the player's choice.
inline constexpr const char* kKey = "Language";

/// Every language, in the order the settings button steps through them (English first).
std::span<const Language> all();
/// The language of that id, or nullptr.
const Language* byId(int id);
/// The first of `locales` ("de_DE", "pt-BR", "fr", ...; most preferred first) that the game
/// speaks, else English.
const Language& forLocales(const std::vector<std::string>& locales);
/// The language to show: the stored choice when it names one, else the system's.
const Language& current();
/// Shows the current language (TextManager::SetLanguage; every shown label follows).
void apply();
/// The language last shown by apply() (English before the first).
const Language& shown();
/// Stores `id` as the player's choice, flushes the store and shows it. Unknown ids do nothing.
void choose(int id);
/// Chooses the language after the current one (wrapping to the first) and returns it.
const Language& next();

}  // namespace Languages
