#pragma once
// The process-wide text table: every text a label shows is looked up here by key.
//
// A table is the text resource "Languages/<name>": entries of three lines each,
//   msgid "<key>"
//   msgstr "<text>"
//   <separator line, usually empty>
// Key and text are taken literally between the prefix and the line's last character (no
// escapes). Lines that do not follow this shape are read by the parser's fallback rules: see
// TextManager::ParseInto.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Object.h"

/// Holds the text table and answers lookups; lives on the persistent object "_LNG".
class TextManager : public eng::Behaviour {
public:
    using Table = std::unordered_map<std::string, std::string>;

    /// The single instance (the "_LNG" object's), created on first use by Instance().
    static eng::Ref<TextManager> instance;
    /// The loaded table; absent until the first successful load, dropped by an absent name.
    static std::optional<Table> textTable;
    /// Note of the last request: "set-" + language or "Load-" + file name.
    static std::string tmpJez;

    /// Loads "Languages/" + filename into the table and relabels the scene; true when the
    /// resource was found and read. A missing resource leaves table and labels untouched; an
    /// absent name drops the table.
    static bool LoadLanguage(const std::optional<std::string>& filename);
    /// Loads `lang`, falling back to "local_en" when it is missing.
    static void SetLanguage(const std::string& lang);
    /// The text stored for `key`; the key itself when there is no table, no entry or an empty text.
    static std::string GetText(const std::string& key);
    static std::string GetText(const char* key);
    /// Same; an absent key gives an absent text.
    static std::optional<std::string> GetText(const std::optional<std::string>& key);
    /// The instance, creating the "_LNG" object if there is none.
    static TextManager& Instance();
    static TextManager& GetInstance() { return Instance(); }

    /// What makes `text` no text table at all (not UTF-8 text, or no key line); nullopt when
    /// it is one. A load reports it in one log line and reads the text as it is.
    static std::optional<std::string> Problem(std::string_view text);
    /// Reads `text` line by line into `table` (lines end at LF, CR or CRLF).
    static void ParseInto(std::string_view text, Table& table);

    /// Marks the "_LNG" object to survive scene changes.
    void onEnable() override;
};
