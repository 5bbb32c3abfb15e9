// The tracker lines: announcements, restored sentences and the APRS lines they make.
#include "wire/trackerline.h"

#include <gtest/gtest.h>

#include <string>

namespace kepaprs {
namespace {

TEST(TrackerLine, AnnouncementsAndRestoredSentences)
{
    const struct {
        const char *line;
        const char *text;
        bool announces;
        const char *id;
    } cases[] = {
        {"#CONNECT,N0CALL-9,secret", "#CONNECT,N0CALL-9,secret", true, "N0CALL-9"},
        {"#CONNECT,N0CALL-9", "#CONNECT,N0CALL-9", true, "N0CALL-9"},
        {"#NID,K1ABC-7,x,y", "#NID,K1ABC-7,x,y", true, "K1ABC-7"},
        {"#NID,", "#NID,", true, ""},
        {"#CONNECT", "#CONNECT", false, ""},
        {"#GPRMC,123519,A", "$GPRMC,123519,A", false, ""},
        {"##PGRMZ,246,f", "$PGRMZ,246,f", false, ""},
        {"$GPGGA,1", "$GPGGA,1", false, ""},
        {"# a comment", "# a comment", false, ""},
        {"N0CALL>APRS:>status", "N0CALL>APRS:>status", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const TrackerLine read = ReadTrackerLine(c.line);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.announces, c.announces);
        EXPECT_EQ(read.id, c.id);
    }
}

TEST(TrackerLine, OnlySentencesUnderAnIdBecomeAprsLines)
{
    const struct {
        const char *id;
        const char *text;
        const char *line;
    } cases[] = {
        {"N0CALL-9", "$GPRMC,123519,A", "N0CALL-9>APRS:$GPRMC,123519,A"},
        {"N0CALL-9", "#CONNECT,N0CALL-9", ""},
        {"", "$GPRMC,123519,A", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrackerAprsLine(c.id, c.text), c.line);
    }
}

} // namespace
} // namespace kepaprs
