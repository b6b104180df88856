/*
 * Keeps the process's text rasteriser in the shared hooks record and implements the cache-key
 * handling and the image caches' delegation. Every drawing, sizing, loading and clearing call of
 * CGLTextImageCacheBase goes to the image that the subclass's GetImage returns. Build reaches that
 * image only through the rasteriser calling back into Load.
 */
#include "settings/GLTextCache.h"

#include <utility>

#include "settings/EntityHooks.h"

ITextRasterizer* SetTextRasterizer(ITextRasterizer* rasterizer)
{
    return std::exchange(GetEntityHooks().textRasterizer, rasterizer);
}

ITextRasterizer* GetTextRasterizer()
{
    return GetEntityHooks().textRasterizer;
}

void IGLTextCache::Clear()
{
    m_text.Empty();
    m_alignment = 0;
    m_faceName.Empty();
    m_bold = false;
    m_italic = false;
    m_size = 0;
}

void IGLTextCache::SetText(const CString& text, int alignment, const CString& face, bool bold, bool italic,
                           int size)
{
    if (text == m_text && alignment == m_alignment && face == m_faceName && bold == m_bold &&
        italic == m_italic && size == m_size)
        return;
    // Clear is virtual: for image caches it also releases the image's textures, so the context
    // that built them must be current.
    Clear();
    if (!text.IsEmpty())
        Build(text, alignment, face, bold, italic, size);
    m_text = text;
    m_alignment = alignment;
    m_faceName = face;
    m_bold = bold;
    m_italic = italic;
    m_size = size;
}

void CGLTextImageCacheBase::Draw()
{
    GetImage().DrawAlphaTwoPass();
}

int CGLTextImageCacheBase::GetWidth()
{
    const CGLImageBase& image = GetImage();
    // Truncated. For example, 201 pixels at scale 0.5 gives 100.
    return static_cast<int>(image.GetWidth() * image.GetScale());
}

int CGLTextImageCacheBase::GetHeight()
{
    const CGLImageBase& image = GetImage();
    return static_cast<int>(image.GetHeight() * image.GetScale());
}

void CGLTextImageCacheBase::Build(const CString& text, int alignment, const CString& face, bool bold,
                                  bool italic, int size)
{
    if (ITextRasterizer* rasterizer = GetTextRasterizer())
        rasterizer->RenderTextToCache(text, alignment, face, bold, italic, size, *this);
}

void CGLTextImageCacheBase::Clear()
{
    // The image's textures are released before the key is dropped.
    GetImage().Release();
    IGLTextCache::Clear();
}

bool CGLTextImageCacheBase::IsValid()
{
    // A non-zero scale and an alignment from 0 to 2.
    return GetImage().IsScaleValid() && GetAlignment() >= 0 && GetAlignment() <= 2;
}

void CGLTextImageCacheBase::SetSmooth(bool smooth)
{
    if (smooth == GetImage().IsSmooth())
        return;
    Clear();
    GetImage().SetSmooth(smooth);
}

void CGLTextImageCacheBase::Load(int width, int height, const uint8_t* pixels, int bitsPerPixel, int stride,
                                 bool flip, double scale, bool mipmaps)
{
    GetImage().Load(width, height, pixels, bitsPerPixel, stride, flip, scale, mipmaps);
}

CGLTextImageCache::~CGLTextImageCache()
{
    // Cleared here rather than in the base, because GetImage is pure there while m_image is still
    // alive here.
    Clear();
}

CGLTiledTextImageCache::~CGLTiledTextImageCache()
{
    Clear();
}
