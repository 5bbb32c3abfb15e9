// The request line of an HTTP position report: how much of a buffer makes one, and the monitor
// line its path reports.
#include "wire/positionrequest.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kepaprs {
namespace {

using Status = FrameStatus;

TEST(FrameRequestLine, TellsCompleteIncompleteAndRefusedHeads)
{
    struct Case {
        std::string_view buffer;
        Status status;
        std::string_view path;
    };
    const Case cases[] = {
        {"GET /GPS?UN=A&CDS=x HTTP/1.0\r\n", Status::Complete, "/GPS?UN=A&CDS=x"},
        {"POST /GPS?UN=A&CDS=x HTTP/1.1\r\nContent-Length: 3\r\n\r\na=b", Status::Complete,
         "/GPS?UN=A&CDS=x"},
        // Nothing after the path matters: its space completes the request.
        {"GET /GPS?UN=A&CDS=x ", Status::Complete, "/GPS?UN=A&CDS=x"},
        {"GET /GPS?UN=A&CDS=x\r\n", Status::Complete, "/GPS?UN=A&CDS=x"},
        {"GET  HTTP/1.0\r\n", Status::Complete, ""},
        {"", Status::Incomplete, ""},
        {"G", Status::Incomplete, ""},
        {"PO", Status::Incomplete, ""},
        {"GET", Status::Incomplete, ""},
        {"GET /GPS?UN=A&CD", Status::Incomplete, ""},
        {"PUT /GPS HTTP/1.0\r\n", Status::Foreign, ""},
        {"get /GPS HTTP/1.0\r\n", Status::Foreign, ""},
        {"GETX /GPS HTTP/1.0\r\n", Status::Foreign, ""},
        {"\r\n", Status::Foreign, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.buffer));
        const RequestLine frame = FrameRequestLine(c.buffer, 8192);
        EXPECT_EQ(frame.status, c.status);
        EXPECT_EQ(frame.path, c.path);
    }
}

TEST(FrameRequestLine, APathThatDoesNotEndWithinTheLimitIsTooLong)
{
    const std::string head = "GET /GPS?UN=A&CDS=";
    EXPECT_EQ(FrameRequestLine(head + std::string(100 - head.size() - 1, 'x'), 100).status,
              Status::Incomplete);
    EXPECT_EQ(FrameRequestLine(head + std::string(100 - head.size(), 'x'), 100).status, Status::Bad);
    // The end arriving beyond the limit does not count.
    EXPECT_EQ(FrameRequestLine(head + std::string(200, 'x') + " HTTP/1.0\r\n", 100).status, Status::Bad);
    const RequestLine last = FrameRequestLine(head + std::string(100 - head.size() - 1, 'x') + " ", 100);
    EXPECT_EQ(last.status, Status::Complete);
}

TEST(PositionLine, TakesTheCallsignAndThePayloadAsSent)
{
    struct Case {
        std::string_view path;
        std::string_view line; // empty: no report
    };
    const Case cases[] = {
        {"/GPS?UN=N0CALL-7&PW=x&CDS=!4903.50N/07201.75W>", "N0CALL-7>APRS:!4903.50N/07201.75W>"},
        {"GPS?UN=N0CALL-7&PW=x&CDS=!4903.50N/07201.75W>", "N0CALL-7>APRS:!4903.50N/07201.75W>"},
        // Names in any case; values keep theirs.
        {"/gps?un=n0call-7&pw=x&cds=!4903.50N/07201.75W>", "n0call-7>APRS:!4903.50N/07201.75W>"},
        {"/Gps?Un=Ab1c&Cds=!4903.50N/07201.75W-", "Ab1c>APRS:!4903.50N/07201.75W-"},
        // No decoding of escapes or plus signs.
        {"/GPS?UN=N0CALL&CDS=!4903.50N/07201.75W-%20hi+there", "N0CALL>APRS:!4903.50N/07201.75W-%20hi+there"},
        // The payload ends at the next "&"; the password is not needed.
        {"/GPS?UN=N0CALL&CDS=!4903.50N/07201.75W-&PW=x", "N0CALL>APRS:!4903.50N/07201.75W-"},
        {"/x/gps.php?CDS=>hello&UN=N0CALL&", "N0CALL>APRS:>hello"},
        // The first occurrence counts.
        {"/GPS?UN=A&UN=B&CDS=1&CDS=2", "A>APRS:1"},
        // "UN=" last has no "&" after it: no callsign.
        {"/GPS?PW=x&CDS=!4903.50N/07201.75W-&UN=N0CALL", ""},
        {"/GPS?UN=&CDS=x", ""},
        {"/GPS?UN=N0CALL&CDS=", ""},
        {"/GPS?UN=N0CALL&", ""},
        // The callsign becomes the source and nothing more: no header, path or line end of its own.
        {"/GPS?UN=W1AW-9>APRS,TCPIP*,qAC,FAKE:!4903.50N/07201.75W-&PW=25988&CDS=>x", ""},
        {"/GPS?UN=W1AW,FAKE&CDS=>x", ""},
        {"/GPS?UN=W1AW%0D&CDS=>x", ""},
        {"/GPS?UN=W1AW\r&CDS=>x", ""},
        {"/GPS?UN=N0CALL-1234&CDS=>x", ""},
        {"/GPS?UN=N0CALL-12&CDS=>x", "N0CALL-12>APRS:>x"},
        // A name opening the path does not count.
        {"/UN=N0CALL&GPS&CDS=x", ""},
        {"/CDS=x&GPS&UN=N0CALL&", ""},
        // Without "GPS" no parameter is looked at.
        {"/position?UN=N0CALL&CDS=!4903.50N/07201.75W-", ""},
        {"/", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(PositionLine(c.path), c.line);
    }
}

} // namespace
} // namespace kepaprs
