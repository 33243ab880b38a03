/*
 * Walks the chunks of a RIFF, RF64 or AIFF file once, then serves a shorter, rebuilt file with a
 * fresh header, the format and the sound. scan records the result as an ordered list of pieces,
 * each backed by header bytes in memory or by a range of the source file. The stream is then built
 * from the same file and that layout, and read maps its position onto the pieces, so samples are
 * fetched only when asked for. A null result of scan must not reach the constructor, as the
 * methods dereference the layout.
 */
#include "model/EssentialChunksStream.h"

#include <cstring>

namespace
{
enum class Container
{
    none,
    riff,
    rf64,
    aiff
};

juce::uint32 readSize (const juce::uint8* p, bool bigEndian)
{
    return bigEndian ? juce::ByteOrder::bigEndianInt (p) : juce::ByteOrder::littleEndianInt (p);
}

void appendSize32 (juce::MemoryOutputStream& out, juce::uint32 value, bool bigEndian)
{
    if (bigEndian)
        out.writeIntBigEndian ((int) value);
    else
        out.writeInt ((int) value);
}

struct Found
{
    juce::int64 offset = -1; // of the body
    juce::int64 length = 0;
    char id[4] = {};

    bool exists() const { return offset >= 0; }
};

// Builds the presented stream piece by piece.
struct LayoutWriter
{
    std::shared_ptr<EssentialChunksStream::Layout> layout = std::make_shared<EssentialChunksStream::Layout>();

    // Pieces lie end to end: each starts at the total so far, which is raised only after the piece
    // is recorded. The header offset is likewise taken before the bytes are appended.
    void addBytes (const juce::MemoryBlock& bytes)
    {
        layout->pieces.push_back ({ layout->totalLength, (juce::int64) bytes.getSize(), -1, layout->headerBytes.getSize() });
        layout->headerBytes.append (bytes.getData(), bytes.getSize());
        layout->totalLength += (juce::int64) bytes.getSize();
    }

    void addFileRange (juce::int64 offset, juce::int64 length)
    {
        layout->pieces.push_back ({ layout->totalLength, length, offset, 0 });
        layout->totalLength += length;
    }
};
} // namespace

std::shared_ptr<const EssentialChunksStream::Layout> EssentialChunksStream::scan (const juce::File& file, juce::String& whyNot)
{
    whyNot.clear();
    juce::FileInputStream in (file);

    if (!in.openedOk())
        return nullptr;

    const auto fileSize = in.getTotalLength();
    juce::uint8 header[12] = {};

    if (in.read (header, sizeof (header)) != (int) sizeof (header))
        return nullptr;

    const auto is = [] (const juce::uint8* p, const char* text) { return std::memcmp (p, text, 4) == 0; };

    auto container = Container::none;

    if (is (header + 8, "WAVE"))
        container = is (header, "RIFF") ? Container::riff : is (header, "RF64") ? Container::rf64 : Container::none;
    else if (is (header, "FORM") && (is (header + 8, "AIFF") || is (header + 8, "AIFC")))
        container = Container::aiff;

    if (container == Container::none)
        return nullptr;

    const bool bigEndian = container == Container::aiff;
    const char* formatId = bigEndian ? "COMM" : "fmt ";
    const char* soundId = bigEndian ? "SSND" : "data";

    Found format, sound;
    juce::int64 rf64SoundLength = -1;
    juce::int64 position = 12;

    for (int chunks = 0; position + 8 <= fileSize && !(format.exists() && sound.exists()); ++chunks)
    {
        if (chunks >= maximumChunks)
        {
            whyNot = "it has more than " + juce::String (maximumChunks) + " chunks before its sound";
            return nullptr;
        }

        juce::uint8 chunkHeader[8];

        if (!in.setPosition (position) || in.read (chunkHeader, 8) != 8)
            break;

        const juce::int64 claimed = readSize (chunkHeader + 4, bigEndian);
        const auto body = position + 8;
        const auto available = fileSize - body;

        // Handled before the size check below, since a sound chunk may claim more than the file
        // holds: a claim of 1000 bytes with 600 left gives a length of 600.
        if (is (chunkHeader, soundId))
        {
            auto length = claimed;

            // RF64 puts this marker in the 32-bit field and the real size in ds64, which must have
            // come earlier to be used here.
            if (container == Container::rf64 && claimed == 0xffffffff && rf64SoundLength >= 0)
                length = rf64SoundLength;

            sound.offset = body;
            sound.length = juce::jmin (length, available);
            std::memcpy (sound.id, chunkHeader, 4);
            position = body + length + (length & 1);
            continue;
        }

        if (claimed > available)
        {
            whyNot = "its \"" + juce::String::fromUTF8 ((const char*) chunkHeader, 4).trimEnd()
                     + "\" chunk claims more than the file holds";
            return nullptr;
        }

        if (is (chunkHeader, formatId) && !format.exists())
        {
            format.offset = body;
            format.length = claimed;
            std::memcpy (format.id, chunkHeader, 4);
        }
        else if (container == Container::rf64 && is (chunkHeader, "ds64") && claimed >= 28)
        {
            // The 64-bit sizes: the whole file's, then the sound's.
            juce::uint8 sizes[16];

            if (in.read (sizes, 16) == 16)
                rf64SoundLength = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes + 8);

            // An unreadable or negative size becomes the rest of the file; the sound branch clips
            // it further to what follows its own header.
            if (rf64SoundLength < 0)
                rf64SoundLength = available;
        }

        // Chunk bodies are padded to an even length, so one of 5 bytes takes up 6.
        position = body + claimed + (claimed & 1);
    }

    if (!format.exists())
    {
        whyNot = "it has no format chunk";
        return nullptr;
    }

    if (!sound.exists())
    {
        whyNot = "it has no sound chunk";
        return nullptr;
    }

    // The presented file: header, format, sound, sizes made to agree.
    const bool formatPadded = (format.length & 1) != 0;
    const juce::int64 headerLength = container == Container::rf64 ? 12 + 8 + 28 : 12;
    // For a RIFF file with a 16-byte format and 1000 bytes of sound this is 12 + 8 + 16 + 8 + 1000
    // = 1044. It has to match the bytes the writer lays down at the end, because the size fields
    // are derived from it.
    const auto totalLength = headerLength + 8 + format.length + (formatPadded ? 1 : 0) + 8 + sound.length;

    juce::MemoryOutputStream start;
    start.write (header, 4);

    if (container == Container::rf64)
    {
        start.writeInt (-1);
        start.write ("WAVEds64", 8);
        start.writeInt (28);
        start.writeInt64 (totalLength - 8);
        start.writeInt64 (sound.length);
        start.writeInt64 (0); // sample count, for compressed formats only
        start.writeInt (0);   // no table
    }
    else
    {
        appendSize32 (start, (juce::uint32) juce::jmin (totalLength - 8, (juce::int64) 0xffffffff), bigEndian);
        start.write (header + 8, 4);
    }

    start.write (format.id, 4);
    appendSize32 (start, (juce::uint32) format.length, bigEndian);

    juce::MemoryOutputStream afterFormat;
    // The format body is taken from the file without its pad byte, so the pad opens the next
    // in-memory piece.
    if (formatPadded)
        afterFormat.writeByte (0);
    afterFormat.write (sound.id, 4);
    appendSize32 (afterFormat, container == Container::rf64 ? 0xffffffff : (juce::uint32) sound.length, bigEndian);

    LayoutWriter writer;
    writer.addBytes (start.getMemoryBlock());
    writer.addFileRange (format.offset, format.length);
    writer.addBytes (afterFormat.getMemoryBlock());
    writer.addFileRange (sound.offset, sound.length);
    return writer.layout;
}

EssentialChunksStream::EssentialChunksStream (const juce::File& source, std::shared_ptr<const Layout> layoutToUse)
    : layout (std::move (layoutToUse))
    , file (source)
{
}

bool EssentialChunksStream::setPosition (juce::int64 newPosition)
{
    // Only notes the position; the file itself is sought in read, piece by piece.
    position = juce::jlimit ((juce::int64) 0, layout->totalLength, newPosition);
    return true;
}

// Each piece starts where the one before ends, so one pass over them in order serves a read that
// crosses several. In the 1044-byte example the pieces start at 0, 20, 36 and 44, and 30 bytes
// read from position 30 take 6 of the format, 8 of header and 16 of sound.
int EssentialChunksStream::read (void* destination, int maxBytes)
{
    auto* out = static_cast<char*> (destination);
    int done = 0;

    for (const auto& piece : layout->pieces)
    {
        if (done >= maxBytes)
            break;

        const auto end = piece.start + piece.length;

        if (position >= end || position < piece.start)
            continue;

        const auto offsetInPiece = position - piece.start;
        // Compared in 64 bits, as the rest of a sound piece can exceed an int.
        const auto wanted = (int) juce::jmin ((juce::int64) (maxBytes - done), end - position);
        int got = 0;

        if (piece.fileOffset < 0)
        {
            std::memcpy (out + done,
                         static_cast<const char*> (layout->headerBytes.getData()) + piece.headerOffset + offsetInPiece,
                         (size_t) wanted);
            got = wanted;
        }
        else if (file.openedOk() && file.setPosition (piece.fileOffset + offsetInPiece))
        {
            got = juce::jmax (0, file.read (out + done, wanted));
        }

        done += got;
        position += got;

        // A short read leaves the position inside this piece, so going on would find no later
        // piece that matches.
        if (got < wanted)
            break;
    }

    return done;
}
