/*
 * Answers Qt's translation lookups from a small fixed table, matching context and source text
 * exactly and ignoring the disambiguation and the plural count.
 */
#include "report/gui/qt_texts_supplement.h"

#include <cstring>

namespace trevolan::report::gui {

namespace {

struct Text {
    const char* context;
    const char* source;
    const char* portuguese;
};

constexpr Text supplement[] = {
    {"QAbstractFileIconProvider", "Folder", "Pasta"},
    {"QAbstractFileIconProvider", "Drive", "Unidade"},
    {"QAbstractFileIconProvider", "Shortcut", "Atalho"},
    {"QAbstractFileIconProvider", "Unknown", "Desconhecido"},
};

}  // namespace

QString QtTextsSupplement::translate(const char* context, const char* sourceText, const char*,
                                     int) const {
    // A null QString means "not translated here", so Qt goes on to the other installed
    // translators.
    if (context == nullptr || sourceText == nullptr) return {};
    for (const Text& text : supplement) {
        if (std::strcmp(context, text.context) == 0 && std::strcmp(sourceText, text.source) == 0) {
            return QString::fromUtf8(text.portuguese);
        }
    }
    return {};
}

}  // namespace trevolan::report::gui
