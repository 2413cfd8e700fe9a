// The text table: parsing, loading a language, lookups.

#include "text/TextManager.h"

#include <algorithm>
#include <vector>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "text/tx_LOC.h"

eng::Ref<TextManager> TextManager::instance;
std::optional<TextManager::Table> TextManager::textTable;
std::string TextManager::tmpJez;

namespace {

constexpr std::string_view kKeyPrefix = "msgid \"";
constexpr std::string_view kTextPrefix = "msgstr \"";

// The characters between `prefix` and the line's last character; empty when the line has
// nothing after the prefix.
std::string between(std::string_view line, std::string_view prefix) {
    if (line.size() <= prefix.size()) return {};
    return std::string(line.substr(prefix.size(), line.size() - prefix.size() - 1));
}

// Splits at LF, CR or CRLF; a terminator at the very end gives no extra line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Re-runs the enabling of every active localised label: its parent (or, without one, its own
// object) is switched off and on again.
void relabel() {
    std::vector<eng::Ref<eng::GameObject>> targets;
    for (tx_LOC* label : eng::findAll<tx_LOC>()) {
        eng::Transform* parent = label->transform().parent();
        targets.emplace_back(parent ? &parent->gameObject() : &label->gameObject());
    }
    for (auto& target : targets) {
        if (!target) continue;
        target->setActive(false);
        target->setActive(true);
    }
}

// Where `text` stops being UTF-8 text (a NUL byte counts as binary); npos when it is text.
std::size_t firstNonText(std::string_view text) {
    return std::min(eng::firstInvalidUtf8(text), text.find('\0'));
}

}  // namespace

std::optional<std::string> TextManager::Problem(std::string_view text) {
    std::size_t bad = firstNonText(text);
    if (bad != std::string_view::npos)
        return "is not UTF-8 text (byte " + std::to_string(bad) + ")";
    for (std::string_view line : splitLines(text))
        if (line.starts_with(kKeyPrefix)) return std::nullopt;
    return "holds no key line (msgid \"...\")";
}

void TextManager::ParseInto(std::string_view text, Table& table) {
    std::optional<std::string> current, pending, value;
    for (std::string_view line : splitLines(text)) {
        if (line.starts_with(kKeyPrefix)) {
            current = between(line, kKeyPrefix);
            pending = current;
        } else if (line.starts_with(kTextPrefix)) {
            value = between(line, kTextPrefix);
        } else if (value && pending) {
            table.insert_or_assign(*pending, *value);
            pending.reset();
            value.reset();
        } else if (current) {
            // Extra lines after an entry replace, then extend, the text of the last key.
            if (value)
                value->append("\n").append(line);
            else
                value = std::string(line);
            table.insert_or_assign(*current, *value);
        }
        // Lines before the first key line have no key to belong to and are dropped.
    }
}

bool TextManager::LoadLanguage(const std::optional<std::string>& filename) {
    tmpJez = "Load-" + filename.value_or("");
    Instance();
    if (!filename) {
        textTable.reset();
        return false;
    }
    const std::string path = "Languages/" + *filename;
    std::optional<std::string> text = eng::loadTextResource(path);
    if (!text) {
        eng::log("Text table " + path + " not found; the texts stay as they were");
        return false;
    }
    if (std::optional<std::string> problem = Problem(*text))
        eng::log("Text table " + path + " " + *problem + "; its labels will show their keys");
    if (!textTable) textTable.emplace();
    textTable->clear();
    ParseInto(*text, *textTable);
    relabel();
    return true;
}

void TextManager::SetLanguage(const std::string& lang) {
    eng::log("SetLanguageJezik : " + lang);
    tmpJez = "set-" + lang;
    if (!LoadLanguage(lang)) LoadLanguage(std::string("local_en"));
}

std::string TextManager::GetText(const std::string& key) {
    if (!textTable) return key;
    auto it = textTable->find(key);
    if (it == textTable->end() || it->second.empty()) return key;
    return it->second;
}

std::string TextManager::GetText(const char* key) { return GetText(std::string(key ? key : "")); }

std::optional<std::string> TextManager::GetText(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    return GetText(*key);
}

TextManager& TextManager::Instance() {
    if (!instance) {
        eng::GameObject& holder = eng::createObject("_LNG");
        instance = &holder.addComponent<TextManager>();
    }
    return *instance;
}

void TextManager::onEnable() { eng::dontDestroyOnLoad(gameObject()); }
