#include "audio/recording/WavHeaderRepair.h"

namespace
{
constexpr int chunkId (const char (&name)[5]) noexcept
{
    return (int) ((juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
                  | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24));
}

// Where the header's size fields are, as read from the file.
struct Layout
{
    bool isRf64 = false;
    juce::int64 ds64Start = -1; // RF64: its 64-bit RIFF and data sizes start here
    juce::int64 dataStart = 0;  // the first byte of sample data
    int bytesPerFrame = 0;
};

bool readLayout (const juce::File& file, Layout& layout)
{
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    const auto fileSize = in.getTotalLength();
    const auto riff = in.readInt();
    layout.isRf64 = riff == chunkId ("RF64");

    if (riff != chunkId ("RIFF") && !layout.isRf64)
        return false;

    in.readInt(); // the size it claims

    if (in.readInt() != chunkId ("WAVE"))
        return false;

    while (in.getPosition() + 8 <= fileSize)
    {
        const auto id = in.readInt();
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto start = in.getPosition();

        if (id == chunkId ("data"))
        {
            layout.dataStart = start;
            return layout.bytesPerFrame > 0 && (!layout.isRf64 || layout.ds64Start > 0);
        }

        if (id == chunkId ("fmt ") && size >= 16)
        {
            in.skipNextBytes (12); // format tag, channels, sample rate, bytes per second
            layout.bytesPerFrame = (juce::uint16) in.readShort();
        }
        else if (id == chunkId ("ds64") && size >= 16)
        {
            layout.ds64Start = start;
        }

        if (!in.setPosition (start + size + (size & 1)))
            return false;
    }

    return false;
}
} // namespace

bool WavHeaderRepair::fitToFile (const juce::File& file)
{
    Layout layout;

    if (!readLayout (file, layout))
        return false;

    const auto dataBytes = (file.getSize() - layout.dataStart) / layout.bytesPerFrame * layout.bytesPerFrame;
    const auto riffSize = layout.dataStart + dataBytes - 8;

    // Opens at the end; each size is written over in place, so a full disk takes it.
    juce::FileOutputStream out (file);

    if (out.failedToOpen())
        return false;

    if (layout.isRf64)
    {
        out.setPosition (layout.ds64Start);
        out.writeInt64 (riffSize);
        out.writeInt64 (dataBytes);
    }
    else
    {
        out.setPosition (4);
        out.writeInt ((int) (juce::uint32) riffSize);
        out.setPosition (layout.dataStart - 4);
        out.writeInt ((int) (juce::uint32) dataBytes);
    }

    out.setPosition (layout.dataStart + dataBytes);
    return out.truncate().wasOk() && out.getStatus().wasOk() && file.getSize() == layout.dataStart + dataBytes;
}
