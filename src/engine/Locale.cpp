/*
 * Turns SDL's locale list into plain strings, adding the country where one is given.
 */
#include "engine/Locale.h"

#include <SDL.h>

namespace eng {

std::vector<std::string> preferredLocales() {
    std::vector<std::string> out;
    SDL_Locale* list = SDL_GetPreferredLocales();
    if (!list) return out;
    // The array ends with an entry whose language is null.
    for (const SDL_Locale* l = list; l->language; ++l) {
        std::string name = l->language;
        if (l->country && *l->country) name += std::string("_") + l->country;
        out.push_back(std::move(name));
    }
    SDL_free(list);
    return out;
}

}  // namespace eng
