#include "canvas/CanvasImageLoader.h"

#include "model/FileKind.h"

#include <cstring>
#include <limits>

namespace
{
int bigEndian16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }

juce::int64 bigEndian32 (const juce::uint8* p) { return ((juce::int64) p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

bool readPngDimensions (const juce::uint8* p, size_t size, int& width, int& height)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

    if (size < 24 || memcmp (p, signature, sizeof (signature)) != 0 || memcmp (p + 12, "IHDR", 4) != 0)
        return false;

    const auto w = bigEndian32 (p + 16);
    const auto h = bigEndian32 (p + 20);

    if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
        return false;

    width = (int) w;
    height = (int) h;
    return true;
}

bool readGifDimensions (const juce::uint8* p, size_t size, int& width, int& height)
{
    if (size < 10 || (memcmp (p, "GIF87a", 6) != 0 && memcmp (p, "GIF89a", 6) != 0))
        return false;

    width = p[6] | (p[7] << 8);
    height = p[8] | (p[9] << 8);
    return true;
}

bool readJpegDimensions (const juce::uint8* p, size_t size, int& width, int& height)
{
    if (size < 4 || p[0] != 0xff || p[1] != 0xd8)
        return false;

    size_t pos = 2;

    while (pos + 4 <= size)
    {
        if (p[pos] != 0xff)
            return false;

        const auto marker = p[pos + 1];

        if (marker == 0xff) // fill byte
        {
            ++pos;
            continue;
        }

        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) // markers without a length
        {
            pos += 2;
            continue;
        }

        const auto length = (size_t) bigEndian16 (p + pos + 2);
        if (length < 2)
            return false;

        const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

        if (startOfFrame)
        {
            if (pos + 9 > size)
                return false;

            height = bigEndian16 (p + pos + 5);
            width = bigEndian16 (p + pos + 7);
            return true;
        }

        pos += 2 + length;
    }

    return false;
}
} // namespace

CanvasImageLoader::CanvasImageLoader() = default;

CanvasImageLoader::~CanvasImageLoader()
{
    latestRequest->store (-1);
    pool.removeAllJobs (true, 10000);
}

void CanvasImageLoader::request (const juce::String& path, std::function<void (const juce::String& path, juce::Image)> onLoaded)
{
    const auto number = latestRequest->fetch_add (1) + 1;
    auto latest = latestRequest;

    pool.addJob (
        [path, number, latest, onLoaded = std::move (onLoaded)]
        {
            // A newer request makes this one pointless.
            if (latest->load() != number)
                return;

            auto image = path.isEmpty() || !juce::File::isAbsolutePath (path) ? juce::Image() : loadLimited (juce::File (path));

            juce::MessageManager::callAsync (
                [path, number, latest, onLoaded, image]
                {
                    if (latest->load() == number)
                        onLoaded (path, image);
                });
        });
}

juce::Image CanvasImageLoader::loadLimited (const juce::File& file)
{
    // Pipes and devices would block the reader or never end.
    if (!FileKind::isRegularFile (file))
        return {};

    const auto size = file.getSize();
    if (size <= 0 || size > maxFileBytes)
        return {};

    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return {};

    juce::MemoryBlock data;
    if (stream.readIntoMemoryBlock (data, (ssize_t) maxFileBytes) <= 0 || (juce::int64) data.getSize() > maxFileBytes)
        return {};

    int width = 0, height = 0;
    if (!readDimensions (data, width, height))
        return {};

    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || (juce::int64) width * height > maxPixels)
        return {};

    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

bool CanvasImageLoader::readDimensions (const juce::MemoryBlock& data, int& width, int& height)
{
    const auto* p = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();

    return readPngDimensions (p, size, width, height) || readJpegDimensions (p, size, width, height)
           || readGifDimensions (p, size, width, height);
}
