// Any bytes as a comment line from an internet server, and any four numbers as the box of the map:
// what the server names reaches the status bar short and printable, and the filter made of a box
// is one the server reads, on the earth and the right way up.
#include "wire/areafilter.h"
#include "wire/serveranswer.h"

#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckAnswer(QByteArrayView line)
{
    using kepaprs::ServerAnswer;
    const ServerAnswer answer = kepaprs::ReadServerAnswer(line);
    if (answer.kind == ServerAnswer::Kind::None) {
        Check(answer.text.isEmpty());
        return;
    }
    Check(line.startsWith("# "));
    const bool login =
        answer.kind == ServerAnswer::Kind::Verified || answer.kind == ServerAnswer::Kind::Unverified;
    Check(answer.text.size() <= (login ? ServerAnswer::kCallLimit : ServerAnswer::kFilterLimit));
    Check(!login || !answer.text.isEmpty());
    for (const char byte : answer.text) {
        const auto value = static_cast<unsigned char>(byte);
        Check(value >= 0x20 && value != 0x7f && (value < 0x80 || value >= 0xa0));
    }
}

void CheckBox(const QByteArray &box)
{
    const QList<QByteArray> edges = box.split('/');
    Check(edges.size() == 5 && edges[0] == "a");
    double numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = edges[i + 1].toDouble(&ok);
        Check(ok && edges[i + 1] != "-0");
        // Three decimals at most.
        const qsizetype point = edges[i + 1].indexOf('.');
        Check(point < 0 || edges[i + 1].size() - point - 1 <= 3);
    }
    Check(numbers[0] <= 90 && numbers[2] >= -90 && numbers[0] >= numbers[2]);
    Check(numbers[1] >= -180 && numbers[3] <= 180 && numbers[1] <= numbers[3]);
}

void CheckArea(const std::uint8_t *data)
{
    double box[4];
    std::memcpy(box, data, sizeof box);
    const QByteArray line = kepaprs::AreaFilterLine(box[0], box[1], box[2], box[3]);
    Check(line.startsWith("#filter "));
    const QList<QByteArray> boxes = line.sliced(8).split(' ');
    Check(boxes.size() == 1 || boxes.size() == 2);
    for (const QByteArray &one : boxes)
        CheckBox(one);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    CheckAnswer(bytes);
    // The same bytes after the forms an answer begins with, so that the rest of each form is reached.
    for (const char *form : {"# logresp ", "# filter ", "# Parse errors on filter spec"})
        CheckAnswer(QByteArray(form).append(bytes));
    if (size >= 4 * sizeof(double))
        CheckArea(data);
    return 0;
}
