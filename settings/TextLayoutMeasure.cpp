/*
 * Measures the pixel rectangle of text in a named face. Resolve asks fontconfig for the installed
 * file, family and face index that best match the name, weight and slant. FaceStore opens that
 * file with FreeType once per name/bold/italic key and keeps the face, or a null for a failure,
 * until Release. MeasureText sizes the face to the point size at the screen DPI and splits the
 * text into lines. It takes the widest line rounded up to a multiple of 4, and one line height
 * times the line count. After Release, the next Find starts FreeType again lazily.
 */
#include "settings/TextLayoutMeasure.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "support/StringUtils.h"
#include "support/SystemQueries.h"

namespace {

struct ResolvedFace {
    std::string file;
    std::string family;
    int index = 0;
};

// An empty result (no file) comes back when fontconfig can't start, the pattern can't be made, or
// nothing matches.
ResolvedFace Resolve(const CString& face, bool bold, bool italic)
{
    ResolvedFace resolved;
    if (!FcInit())
        return resolved;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return resolved;
    const std::string name = orbisk::utils::ToUtf8(std::wstring_view(face.GetString()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Substitution has to run before FcFontMatch, so that aliases and unset attributes are filled
    // in first.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            resolved.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
            resolved.family = reinterpret_cast<const char*>(family);
        // index stays 0 when the match has no FC_INDEX. The match is destroyed only after its
        // strings have been copied out.
        FcPatternGetInteger(match, FC_INDEX, 0, &resolved.index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return resolved;
}

// The FreeType library and the faces opened so far, for the life of the process.
class FaceStore {
public:
    ~FaceStore() { Release(); }

    void Release()
    {
        // Faces are closed before the library, because FT_Done_FreeType also disposes of the faces
        // it owns and would leave the stored handles dangling.
        for (auto& entry : m_faces) {
            if (entry.second)
                FT_Done_Face(entry.second);
        }
        m_faces.clear();
        if (m_library)
            FT_Done_FreeType(m_library);
        m_library = nullptr;
    }

    int GetCount() const { return static_cast<int>(m_faces.size()); }

    static FaceStore& Get()
    {
        static FaceStore store;
        return store;
    }

    // Null when no face can be opened; a failure is remembered too.
    FT_Face Find(const CString& face, bool bold, bool italic)
    {
        // The key joins the UTF-8 name, a newline and two flag characters, e.g. "Arial\nb-" for
        // bold upright.
        const std::string key = orbisk::utils::ToUtf8(std::wstring_view(face.GetString())) + '\n' +
                                (bold ? 'b' : '-') + (italic ? 'i' : '-');
        auto found = m_faces.find(key);
        if (found != m_faces.end())
            return found->second;
        FT_Face opened = nullptr;
        const ResolvedFace resolved = Resolve(face, bold, italic);
        // opened stays null when no file resolved or FreeType can't start. A failing FT_New_Face
        // is reset to null.
        if (!resolved.file.empty() && Library() &&
            FT_New_Face(m_library, resolved.file.c_str(), resolved.index, &opened) != 0)
            opened = nullptr;
        // Bitmap-only faces are closed and recorded as missing, since measuring sets pixel sizes
        // on scalable outlines.
        if (opened && !FT_IS_SCALABLE(opened)) {
            FT_Done_Face(opened);
            opened = nullptr;
        }
        // Nulls are stored too, so a name that can't be opened isn't resolved again until Release.
        m_faces.emplace(key, opened);
        return opened;
    }

private:
    FaceStore() = default;

    FT_Library Library()
    {
        // Starts FreeType on first use, and again after Release has cleared it.
        if (!m_library && FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
        return m_library;
    }

    FT_Library m_library = nullptr;
    std::map<std::string, FT_Face> m_faces;
};

// Lines as the rasteriser breaks them.
std::vector<std::wstring_view> BreakLines(std::wstring& text)
{
    std::wstring normal;
    normal.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The two characters backslash and n, and the pair CR LF, each become one newline. A lone
        // CR stays in the text.
        if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
            normal += L'\n';
            ++i;
        } else if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            normal += L'\n';
            ++i;
        } else {
            normal += text[i];
        }
    }
    // The returned views point into text, so the caller must keep it alive and unchanged while it
    // uses them.
    text.swap(normal);
    std::vector<std::wstring_view> lines;
    std::wstring_view rest(text);
    // k newlines give k+1 lines. A trailing newline adds an empty last line, which still adds to
    // the height.
    for (;;) {
        const size_t end = rest.find(L'\n');
        lines.push_back(rest.substr(0, end));
        if (end == std::wstring_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

// Ascent plus descent in whole pixels, from the Windows metrics of the face when it has them.
int LineHeight(FT_Face face, int emPixels)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // A face reporting zero units per em is scaled as if it had 2048, which keeps the divisions
    // below finite.
    const int unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    // A version of 0xFFFF is FreeType's mark for a face without an OS/2 table. In that case, or
    // when the Windows metrics are both zero, the face's own ascender and descender are used.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
        return ScaledUp(os2->usWinAscent, emPixels, unitsPerEm) +
               ScaledUp(os2->usWinDescent, emPixels, unitsPerEm);
    // ScaledUp takes magnitudes, so FreeType's negative descender adds to the height.
    return ScaledUp(face->ascender, emPixels, unitsPerEm) + ScaledUp(face->descender, emPixels, unitsPerEm);
}

// Every glyph advances by its width rounded to whole pixels, without kerning, as GDI draws.
int LineWidth(FT_Face face, std::wstring_view line)
{
    long width = 0;
    for (const wchar_t c : line) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
        // A glyph that fails to load adds nothing. A character the face lacks maps to glyph 0,
        // whose advance still counts.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        // linearHoriAdvance is 16.16 fixed point, and adding 0x8000 before the shift rounds to
        // nearest. For example, 0x58000 (5.5 px) becomes 6.
        width += (face->glyph->linearHoriAdvance + 0x8000) >> 16;
    }
    // The sum is capped at 2^24 before it is narrowed to int.
    return static_cast<int>(std::min<long>(width, 1L << 24));
}

}  // namespace

int PointsToPixels(int pointSize)
{
    const long dpi = orbisk::utils::GetScreenDpi();
    // Adding 36, half of 72, rounds to nearest. For example, 10 pt at 96 dpi gives (960 + 36) / 72
    // = 13.
    return static_cast<int>((static_cast<long>(pointSize) * dpi + 36) / 72);
}

int ScaledUp(int designUnits, int emPixels, int unitsPerEm)
{
    // For example, 1854 units at 13 px with 2048 units per em gives 1854 × 13 / 2048 = 11.77,
    // which rounds up to 12.
    return static_cast<int>(std::ceil(static_cast<double>(std::abs(designUnits)) * emPixels / unitsPerEm));
}

FT_FaceRec_* FindFontFace(const CString& face, bool bold, bool italic)
{
    return FaceStore::Get().Find(face, bold, italic);
}

void ReleaseFontOutlineStatics()
{
    FaceStore::Get().Release();
}

int GetOpenFontFaceCount()
{
    return FaceStore::Get().GetCount();
}

std::string ResolveFontFile(const CString& face, bool bold, bool italic)
{
    return Resolve(face, bold, italic).file;
}

std::string ResolveFontFamily(const CString& face, bool bold, bool italic)
{
    return Resolve(face, bold, italic).family;
}

bool MeasureText(const wchar_t* text, int /*justification*/, const CString& faceName, bool bold, bool italic,
                 int pointSize, CTextMeasure& out)
{
    // out is cleared first, so every false return leaves 0 x 0.
    out = {};
    if (pointSize <= 0)
        return false;
    FT_Face face = FaceStore::Get().Find(faceName, bold, italic);
    const int emPixels = PointsToPixels(pointSize);
    // The face is shared by every caller, so its pixel size is set again on each call.
    if (!face || emPixels <= 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels)) != 0)
        return false;
    // A null text measures like an empty one and returns true.
    std::wstring copy(text ? text : L"");
    if (copy.empty())
        return true;
    const std::vector<std::wstring_view> lines = BreakLines(copy);
    int widest = 0;
    for (const std::wstring_view line : lines)
        widest = std::max(widest, LineWidth(face, line));
    // For example, a widest line of 101 becomes 104. For italic text at em 13, (6 + 104 + 3) / 4 ×
    // 4 gives 112.
    int width = (widest + 3) / 4 * 4;
    if (italic)
        width = (emPixels / 2 + width + 3) / 4 * 4;
    out.width = width;
    // Every line counts toward the height, including empty ones.
    out.height = LineHeight(face, emPixels) * static_cast<int>(lines.size());
    return true;
}
