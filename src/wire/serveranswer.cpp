#include "wire/serveranswer.h"

#include <algorithm>

namespace kepaprs {

namespace {

constexpr QByteArrayView kLogresp("# logresp ");
constexpr QByteArrayView kFilter("# filter ");
constexpr QByteArrayView kActive(" active");
constexpr QByteArrayView kIs(" is");
constexpr QByteArrayView kParseErrors("# Parse errors on filter spec");
constexpr QByteArrayView kCut("...");

bool Printable(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x20 && value != 0x7f && (value < 0x80 || value >= 0xa0);
}

QByteArrayView Trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && text.front() == ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

ServerAnswer Login(QByteArrayView rest)
{
    const qsizetype space = rest.indexOf(' ');
    if (space <= 0)
        return {};
    const QByteArrayView call = rest.first(space);
    QByteArrayView word = rest.sliced(space + 1);
    if (const qsizetype end = word.indexOf(','); end >= 0)
        word = word.first(end);
    word = Trimmed(word);
    if (word == QByteArrayView("verified"))
        return {ServerAnswer::Kind::Verified, PrintableText(call, ServerAnswer::kCallLimit)};
    if (word == QByteArrayView("unverified"))
        return {ServerAnswer::Kind::Unverified, PrintableText(call, ServerAnswer::kCallLimit)};
    return {};
}

ServerAnswer FilterActive(QByteArrayView rest)
{
    if (!rest.endsWith(kActive))
        return {};
    rest.chop(kActive.size());
    if (rest.endsWith(kIs))
        rest.chop(kIs.size());
    rest = Trimmed(rest);
    if (rest.isEmpty())
        return {};
    return {ServerAnswer::Kind::FilterActive, PrintableText(rest, ServerAnswer::kFilterLimit)};
}

ServerAnswer FilterRefused(QByteArrayView rest)
{
    if (rest.startsWith(':'))
        rest = rest.sliced(1);
    rest = Trimmed(rest);
    if (rest.size() >= 2 && rest.front() == '\'' && rest.back() == '\'')
        rest = rest.sliced(1, rest.size() - 2);
    return {ServerAnswer::Kind::FilterRefused, PrintableText(rest, ServerAnswer::kFilterLimit)};
}

} // namespace

QByteArray PrintableText(QByteArrayView text, qsizetype limit)
{
    const bool cut = text.size() > limit;
    if (cut)
        text = text.first(std::max<qsizetype>(0, limit - kCut.size()));
    QByteArray shown(text.data(), text.size());
    for (char &byte : shown)
        if (!Printable(byte))
            byte = '?';
    if (cut)
        shown.append(kCut);
    return shown;
}

ServerAnswer ReadServerAnswer(QByteArrayView line)
{
    if (line.startsWith(kLogresp))
        return Login(line.sliced(kLogresp.size()));
    if (line.startsWith(kFilter))
        return FilterActive(line.sliced(kFilter.size()));
    if (line.startsWith(kParseErrors))
        return FilterRefused(line.sliced(kParseErrors.size()));
    return {};
}

} // namespace kepaprs
