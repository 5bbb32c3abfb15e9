// aprsdecode: shows what the decoder makes of APRS monitor lines, one tab-separated row per line.
#include "decode/packetdecoder.h"
#include "packetrow.h"
#include "wire/kiss.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char *kHelp =
    R"(Usage: aprsdecode [OPTION]... [FILE]...
  or:  aprsdecode [OPTION]... --kiss FILE
Decode APRS monitor lines into tab-separated rows.

Decodes APRS monitor lines ("SOURCE>DEST,PATH:payload"), one per line, from the files named or
from standard input, with one decoder in order, and writes a header row and one tab-separated
row per line.

Options:
  --compressed   also decode compressed positions and items, as the program does with Options
                 -> Decode Compressed Positions (Base-91); without it they are rows with ok 0,
                 as by default there
  --kiss FILE    read FILE (- for standard input) as a raw KISS byte stream from a TNC and
                 write one row per frame, empty frames skipped
  -h, --help     display this help and exit
  --version      output version information and exit

Rows:
  line_no ok position_valid source dest_path type_name symbol_table symbol_code lat lon speed
  course altitude wind_direction wind_speed temperature

line_no counts the lines of all inputs from 1. ok is 1 when the line decoded, position_valid
when it carried a position; lat and lon are signed decimal degrees (north and east positive),
empty without a position; speed is in knots, course in degrees, altitude in feet; the weather
fields are the texts as sent. A CR before the LF is not part of a line. In texts, tab, CR, LF
and backslash are written \t \r \n \\ and other bytes outside printable ASCII as \xHH.

A line that does not decode is a row with ok 0, and so is a line longer than 2048 bytes, which
is not decoded (standard error names it), and a position beyond a pole or the date line or at
exactly 0/0, which is no place.

Exit status:
  0   every input was read
  1   a file cannot be read (the others are still decoded)
  2   an unknown option or arguments that do not fit together
)";

// The longest line decoded. An internet server sends at most 512 bytes a line and a radio frame
// is shorter still, so four times that leaves room for any log format while input with no line
// ends cannot fill memory.
constexpr std::size_t kMaxLineBytes = 2048;

// Rows gather in one large block that goes out with a single fwrite when it is full.
class Output {
public:
    Output() : m_block(kBlockBytes) {}
    ~Output() { flush(); }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Room for `bytes` at the returned position; commit() keeps what was written there. The
    // block only grows for a row larger than itself, which the bounds on lines and KISS frames
    // keep from happening.
    char *reserve(std::size_t bytes)
    {
        if (bytes > m_block.size() - m_used) {
            flush();
            if (bytes > m_block.size())
                m_block.resize(bytes);
        }
        return m_block.data() + m_used;
    }
    void commit(const char *end) { m_used = static_cast<std::size_t>(end - m_block.data()); }
    void append(std::string_view text)
    {
        char *const at = reserve(text.size());
        std::memcpy(at, text.data(), text.size());
        commit(at + text.size());
    }
    void flush()
    {
        std::fwrite(m_block.data(), 1, m_used, stdout);
        m_used = 0;
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    std::vector<char> m_block;
    std::size_t m_used = 0;
};

// The rows' line number as decimal digits, counted up in place.
class LineNumber {
public:
    LineNumber() { std::memset(m_digits, '0', sizeof m_digits); }
    std::string_view next()
    {
        std::size_t at = m_size;
        while (at > 0 && m_digits[at - 1] == '9')
            m_digits[--at] = '0';
        if (at == 0) { // 99 to 100: a new first digit and the zeros after it
            m_digits[0] = '1';
            m_digits[m_size] = '0';
            ++m_size;
        } else {
            ++m_digits[at - 1];
        }
        return text();
    }
    std::string_view text() const { return {m_digits, m_size}; }

private:
    char m_digits[24]; // more lines than any input holds
    std::size_t m_size = 1;
};

struct Decoding {
    kepaprs::PacketDecoder decoder;
    Output out;
    LineNumber lineNumber;

    void line(std::string_view text) { row(decoder.DecodePacketLine(text)); }
    // A line of a text input without its LF (a CR before the LF is not part of it either).
    void textLine(std::string_view text, bool overlong = false)
    {
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (overlong || text.size() > kMaxLineBytes)
            overlongLine();
        else
            line(text);
    }
    // A line past the bound is not decoded: what was kept of it could decode as something else.
    void overlongLine()
    {
        decoder.ClearDecodedPacket();
        row(false);
        const std::string_view number = lineNumber.text();
        std::fprintf(stderr, "aprsdecode: line %.*s is longer than %zu bytes, not decoded\n",
                     static_cast<int>(number.size()), number.data(), kMaxLineBytes);
    }
    void row(bool ok)
    {
        const auto &packet = decoder.packet();
        char *const at = out.reserve(kepaprs::PacketRowBound(packet));
        out.commit(kepaprs::WritePacketRow(at, lineNumber.next(), ok, packet));
    }
};

// A regular file is mapped and read where it lies, in slices, rather than copied block by block
// into a buffer: on a large log the copy is a twentieth of the run. Calls `chunk` with each slice,
// which must not keep it; false when the file cannot be mapped.
template <typename Chunk> bool readMapped(std::FILE *file, Chunk chunk)
{
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return false;
    const auto size = static_cast<std::size_t>(status.st_size);
    void *const mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
    if (mapped == MAP_FAILED)
        return false;
    madvise(mapped, size, MADV_SEQUENTIAL);
    const std::string_view whole(static_cast<const char *>(mapped), size);
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    for (std::size_t at = 0; at < size; at += kSlice) {
        const std::string_view slice = whole.substr(at, kSlice);
        chunk(slice);
        // Read pages would otherwise count as the program's memory until the end of a large file;
        // nothing holds on to a slice once it was handed over.
        madvise(static_cast<char *>(mapped) + at, slice.size(), MADV_DONTNEED);
    }
    munmap(mapped, size);
    return true;
}

// Calls `chunk` with successive blocks of the file; false when it cannot be opened or read.
template <typename Chunk> bool readFile(const char *name, Chunk chunk)
{
    const bool standardInput = std::strcmp(name, "-") == 0;
    std::FILE *file = standardInput ? stdin : std::fopen(name, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "aprsdecode: cannot read %s: %s\n", name, std::strerror(errno));
        return false;
    }
    bool failed = false;
    if (!readMapped(file, chunk)) {
        std::vector<char> block(1 << 16);
        std::size_t got = 0;
        while ((got = std::fread(block.data(), 1, block.size(), file)) > 0)
            chunk(std::string_view(block.data(), got));
        failed = std::ferror(file) != 0;
        if (failed)
            std::fprintf(stderr, "aprsdecode: cannot read %s: %s\n", name, std::strerror(errno));
    }
    if (!standardInput)
        std::fclose(file);
    return !failed;
}

// Gathers the bytes of one line across blocks, up to kMaxLineBytes and a CR.
class LineBuffer {
public:
    void append(std::string_view bytes)
    {
        if (m_overlong)
            return;
        if (m_line.size() + bytes.size() > kMaxLineBytes + 1) {
            m_overlong = true;
            m_line.clear();
            return;
        }
        m_line.append(bytes);
    }
    bool empty() const { return m_line.empty() && !m_overlong; }
    // Hands the line to `decoding`, or its overlong row, and starts the next.
    void finish(Decoding &decoding)
    {
        decoding.textLine(m_line, m_overlong);
        m_line.clear();
        m_overlong = false;
    }

private:
    std::string m_line;
    bool m_overlong = false;
};

bool decodeLines(Decoding &decoding, const char *name)
{
    LineBuffer line;
    const bool read = readFile(name, [&](std::string_view block) {
        while (!block.empty()) {
            const auto end = block.find('\n');
            if (end != std::string_view::npos && line.empty()) {
                // The whole line is in the block: decoded where it lies, without a copy.
                decoding.textLine(block.substr(0, end));
                block.remove_prefix(end + 1);
                continue;
            }
            line.append(block.substr(0, end));
            if (end == std::string_view::npos)
                return;
            block.remove_prefix(end + 1);
            line.finish(decoding);
        }
    });
    if (!line.empty()) // a last line without LF
        line.finish(decoding);
    return read;
}

bool decodeKiss(Decoding &decoding, const char *name)
{
    kepaprs::Kiss kiss;
    return readFile(name, [&](std::string_view block) {
        kiss.KissAppend(block);
        while (kiss.KissFrameStatus() == kepaprs::FrameStatus::Complete) {
            const std::string &frame = kiss.KissNextFrame();
            if (!frame.empty())
                decoding.line(frame);
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<const char *> files;
    const char *kissFile = nullptr;
    bool compressed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fputs("aprsdecode " KEPAPRS_VERSION "\n", stdout);
            return 0;
        }
        if (arg == "--kiss") {
            if (i + 1 >= argc) {
                std::fputs("aprsdecode: --kiss needs a FILE (see --help)\n", stderr);
                return 2;
            }
            kissFile = argv[++i];
        } else if (arg == "--compressed") {
            compressed = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            std::fprintf(stderr, "aprsdecode: unknown option %s (see aprsdecode --help)\n", argv[i]);
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (kissFile != nullptr && !files.empty()) {
        std::fputs("aprsdecode: --kiss takes one FILE and no others (see --help)\n", stderr);
        return 2;
    }
    Decoding decoding;
    decoding.decoder.setCompressedPositions(compressed);
    decoding.out.append(kepaprs::PacketRowHeader());
    decoding.out.append("\n");
    bool allRead = true;
    if (kissFile != nullptr) {
        allRead = decodeKiss(decoding, kissFile);
    } else {
        if (files.empty())
            files.push_back("-");
        for (const char *file : files)
            allRead = decodeLines(decoding, file) && allRead;
    }
    return allRead ? 0 : 1;
}
