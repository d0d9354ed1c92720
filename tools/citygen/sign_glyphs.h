#pragma once
// The glyph atlas of the public place signs: "assets/textures/lieux_publics_glyphes.png" (white,
// the coverage in alpha, a solid block in its top-left corner) and its description
// "lieux_publics_glyphes.json": the atlas size, the solid pixel "plein", and for the fonts
// "sobre" (DejaVu Sans) and "panneau" (DejaVu Sans Condensed Bold) their capital height, their
// blank's advance and each glyph's [x, y, w, h, xoff, top, advance] in pixels. Drawn with
// FreeType from Debian's DejaVu fonts.

#include <filesystem>
#include <string_view>

namespace citygen {

inline constexpr const char* SIGN_GLYPHS_TEXTURE = "assets/textures/lieux_publics_glyphes.png";
inline constexpr const char* SIGN_GLYPHS_FILE = "lieux_publics_glyphes.json";
// Every character the atlas draws, UTF-8.
inline constexpr std::string_view SIGN_GLYPH_CHARACTERS =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "ÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸàâäçéèêëîïôöùûüÿŒœ’«»°€";

[[nodiscard]] bool write_sign_glyphs(const std::filesystem::path& data_dir);

// The convenience stores' fascia lettering: "assets/textures/superette_enseignes.png", 1024 × 1024,
// eight rows of 128 px, row i holding SUPERETTE_SIGNS[i] in white (coverage in alpha), centred
// and fitted to the row with a margin, in DejaVu Sans Condensed Bold.
inline constexpr const char* SUPERETTE_SIGNS_TEXTURE = "assets/textures/superette_enseignes.png";
inline constexpr int SUPERETTE_SIGN_ROWS = 8;
inline constexpr const char* SUPERETTE_SIGNS[SUPERETTE_SIGN_ROWS] = {
    "ÉPICERIE", "SUPÉRETTE", "ALIMENTATION", "PRIMEUR", "MARCHÉ FRAIS", "ÉPICERIE FINE", "ALIMENTATION GÉNÉRALE", "LE PANIER"};

[[nodiscard]] bool write_superette_signs(const std::filesystem::path& data_dir);

}  // namespace citygen
