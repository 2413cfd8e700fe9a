/*
 * Settles which language to show and passes its table name to TextManager. A stored id wins, then
 * the system's locales in order, then the first table entry. choose() must store the id before
 * calling apply(), because apply() reads it back through current(). shown() reports what apply()
 * last picked and does not work it out again.
 */
#include "text/Languages.h"

#include <array>
#include <cctype>

#include "engine/Engine.h"
#include "engine/Locale.h"
#include "engine/SettingsStore.h"
#include "text/TextManager.h"

namespace Languages {
namespace {

// Ids are stored: add new languages with new ids, anywhere in the order.
constexpr std::array<Language, 9> kLanguages = {{
    {1, "en", "English"},
    {2, "de", "Deutsch"},
    {3, "fr", "Français"},
    {4, "es", "Español"},
    {5, "it", "Italiano"},
    {6, "pt", "Português"},
    {7, "pl", "Polski"},
    {8, "tr", "Türkçe"},
    {9, "ru", "Русский"},
}};

// The language part of a locale name, lower case: "pt" of "pt_BR", "pt-BR" or "PT".
std::string languageOf(std::string_view locale) {
    std::string code;
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        // The cast matters because std::tolower is undefined for negative char values.
        code += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

const Language* lastShown = &kLanguages[0];

}  // namespace

std::span<const Language> all() { return kLanguages; }

const Language* byId(int id) {
    for (const Language& l : kLanguages)
        if (l.id == id) return &l;
    return nullptr;
}

const Language& forLocales(const std::vector<std::string>& locales) {
    // The player's order outranks the table's: "ja_JP", "fr_CA", "de" gives French.
    for (const std::string& locale : locales) {
        const std::string code = languageOf(locale);
        for (const Language& l : kLanguages)
            if (code == l.code) return l;
    }
    return kLanguages[0];
}

const Language& current() {
    // No language has id 0, so an absent key, like an unknown id, falls through to the system's
    // locales.
    if (const Language* chosen = byId(eng::settings().getInt(kKey, 0))) return *chosen;
    return forLocales(eng::preferredLocales());
}

void apply() {
    lastShown = &current();
    TextManager::SetLanguage(lastShown->table());
}

const Language& shown() { return *lastShown; }

void choose(int id) {
    if (!byId(id)) return;
    eng::settings().setInt(kKey, id);
    eng::settings().flush();
    apply();
}

const Language& next() {
    const Language& now = current();
    std::size_t i = 0;
    while (i < kLanguages.size() && kLanguages[i].id != now.id) ++i;
    // Wraps at the end: index 8 gives 9 % 9 = 0, English.
    const Language& after = kLanguages[(i + 1) % kLanguages.size()];
    choose(after.id);
    return after;
}

}  // namespace Languages
