#include "model/PngDecoder.h"

#include <png.h>

#include <cstring>
#include <vector>

bool PngDecoder::hasSignature (const void* data, size_t size)
{
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    return size >= sizeof (signature) && std::memcmp (data, signature, sizeof (signature)) == 0;
}

juce::Image PngDecoder::decode (const void* data, size_t size, int maxSide, juce::int64 maxPixels, juce::String& whyNot)
{
    // libpng's simplified reader keeps its error handling to itself: an error
    // ends the read with a failed result instead of jumping through our frames.
    png_image image;
    std::memset (&image, 0, sizeof (image));
    image.version = PNG_IMAGE_VERSION;

    const auto failed = [&] (const juce::String& why)
    {
        whyNot = why;
        png_image_free (&image);
        return juce::Image();
    };

    if (!hasSignature (data, size))
        return failed ("it is not a PNG picture");

    if (png_image_begin_read_from_memory (&image, data, size) == 0)
        return failed ("it is damaged (" + juce::String (image.message) + ")");

    const auto width = (int) image.width;
    const auto height = (int) image.height;

    if (image.width == 0 || image.height == 0 || image.width > (png_uint_32) maxSide || image.height > (png_uint_32) maxSide
        || (juce::int64) image.width * image.height > maxPixels)
        return failed ("it is too large (" + juce::String ((juce::int64) image.width) + " x "
                       + juce::String ((juce::int64) image.height) + " pixels)");

    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;
    const auto stride = (size_t) PNG_IMAGE_ROW_STRIDE (image);
    std::vector<png_byte> pixels;

    try
    {
        pixels.resize (stride * (size_t) height);
    }
    catch (const std::bad_alloc&)
    {
        return failed ("there is not enough memory to show it");
    }

    if (png_image_finish_read (&image, nullptr, pixels.data(), (png_int_32) stride, nullptr) == 0)
        return failed ("it is damaged (" + juce::String (image.message) + ")");

    png_image_free (&image);

    juce::Image result (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData bitmap (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* source = pixels.data() + stride * (size_t) y;
        auto* target = bitmap.getLinePointer (y);

        for (int x = 0; x < width; ++x, source += 4, target += bitmap.pixelStride)
        {
            if (hasAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (target);
                pixel->setARGB (source[3], source[2], source[1], source[0]);
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (target)->setARGB (0xff, source[2], source[1], source[0]);
            }
        }
    }

    return result;
}
