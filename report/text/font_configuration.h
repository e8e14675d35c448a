#pragma once

namespace trevolan::report {

// Makes a lean fontconfig configuration the current one, once per process, before pango or cairo
// start fontconfig themselves. fontconfig's own start-up parses some ninety rule files (and every
// template the system ships, only to describe them to fc-conflist), and every font a text asks
// for then runs through all those rules: together about a third of a one-invoice process. The lean
// configuration keeps the system's and the user's font folders and caches, so any installed font
// a template names is found, and the rules that choose among them: the metric-compatible aliases
// (Arial is Liberation Sans), the PostScript names, the Latin generic families, the user's own
// fonts.conf and local.conf. It leaves out the rules for screen rendering (hinting, antialiasing,
// sub-pixel order), which the measurer sets itself, and the preferences for non-Latin scripts.
// When FONTCONFIG_FILE, FONTCONFIG_PATH or FONTCONFIG_SYSROOT is set, that configuration is
// loaded whole instead; when nothing can be loaded, fontconfig's own start-up runs later and
// applies its fallbacks.
void LoadFontConfiguration();

}  // namespace trevolan::report
