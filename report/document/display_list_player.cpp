/*
 * Hands each item of a page, in list order, to the player's virtual method for its kind, then
 * calls FinishPage once every item is played.
 */
#include "report/document/display_list_player.h"

#include <type_traits>
#include <variant>

namespace trevolan::report {

void DisplayListPlayer::Play(const Page& page) {
    for (const DisplayItem& item : page.items) {
        std::visit(
            [this](const auto& value) {
                using Item = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Item, TextRun>) {
                    PlayText(value);
                } else if constexpr (std::is_same_v<Item, Line>) {
                    PlayLine(value);
                } else if constexpr (std::is_same_v<Item, Rectangle>) {
                    PlayRectangle(value);
                } else if constexpr (std::is_same_v<Item, Image>) {
                    PlayImage(value);
                } else {
                    // BarCode, the variant's last alternative; any added item kind would land here
                    // too and fail to compile.
                    PlayBarCode(value);
                }
            },
            item);
    }
    FinishPage();
}

}  // namespace trevolan::report
