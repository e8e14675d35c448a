#pragma once

#include <string>
#include <string_view>

namespace trevolan::pin_scrambler {

// The fixed texts of the scramble. They are part of the stored format: changing one makes every
// scrambled PIN already saved unreadable. Printable ASCII without blanks or quotes, so that an
// INI value holding a scrambled text is never trimmed or unquoted. Each pair maps position by
// position and every mapping is its own inverse; the last character of the longer alphabet has
// no partner and is never produced.
inline constexpr std::u16string_view kMarker = u"gcqZA5o@w*aaVp*KBaa";
inline constexpr std::u16string_view kFirstPairLeft = u"9IJR8FTK2WY57SVU_BMZA0CP1LD4X6QEOHNG-3";
inline constexpr std::u16string_view kFirstPairRight = u"N6ZQCS4O5M_21F3AYDWJUP807GBTEIRXK-9LHV~";
inline constexpr std::u16string_view kSecondPairLeft = u"uxhiq!&@,a.l#gymc*+vrb%jzfnwt$pkosed";
inline constexpr std::u16string_view kSecondPairRight = u"iqpuxl#ma,j!&d$@e%rb+v*.fzwnoyhstkcg";

// Replaces every character by its partner; characters without one are dropped.
std::u16string Substitute(std::u16string_view text);

}  // namespace trevolan::pin_scrambler
