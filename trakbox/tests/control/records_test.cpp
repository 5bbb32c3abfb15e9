// The wire forms the control writes and reads: Garmin frames and records, Magellan sentences.
#include "garminprotocol.h"
#include "garminrecords.h"
#include "magellanprotocol.h"
#include "waypointtext.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace trakbox {
namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

TEST(GarminFrame, DoublesDleInSizeDataAndChecksum)
{
    struct Case {
        unsigned char id;
        QByteArray data;
        QByteArray frame;
    };
    // The checksum is the two's complement of the sum of id, size and data. For id 6 with ff00:
    // 6+2+255+0=263, which is 7 modulo 256, so the checksum is f9.
    const Case cases[] = {
        // The ACK of a product data packet.
        {6, Hex("ff00"), Hex("100602ff00f91003")},
        // A size of 16 is written twice.
        {35, QByteArray(16, '\0'), Hex("10231010") + QByteArray(16, '\0') + Hex("cd1003")},
        // A data byte 0x10 is written twice; here the checksum is 0x10 too.
        {0xDF, Hex("10"), Hex("10df01") + Hex("1010") + Hex("1010") + Hex("1003")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GarminProtocol::Frame(c.id, c.data).toHex(), c.frame.toHex()) << int(c.id);
}

TEST(GarminRecords, SemicirclesRoundHalfUpTowardZero)
{
    // 45 degrees is 2^29 semicircles, and -45 comes out one unit nearer zero.
    EXPECT_EQ(ToSemicircles(45.0), 536870912);
    EXPECT_EQ(ToSemicircles(-45.0), -536870911);
    EXPECT_DOUBLE_EQ(FromSemicircles(536870912), 45.0);
}

// Values no int32 holds are held at its ends: longitude 180 (2^31 semicircles) as much as a
// number no receiver would send.
TEST(GarminRecords, SemicirclesBeyondTheFieldAreHeldAtItsEnds)
{
    struct Case {
        double degrees;
        std::int32_t semicircles;
    };
    // 180 degrees would be 2^31, one past the int32 maximum, so it is held at 2147483647, while
    // -180 gives -2147483647. NaN gives 0.
    const Case cases[] = {
        {180.0, 2147483647},   {-180.0, -2147483647},       {179.99999999, 2147483647},
        {1.0e300, 2147483647}, {-1.0e300, -2147483647 - 1}, {std::nan(""), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToSemicircles(c.degrees), c.semicircles) << c.degrees;
}

TEST(GarminRecords, AltitudesBeyondTheFieldAreHeldAtItsEnds)
{
    struct Case {
        int type;
        const char *feet;
        double metres;
    };
    const Case cases[] = {
        // Up to about 107,500 ft the field holds the altitude; a balloon goes higher.
        {150, "107503", 32766},   {150, "110000", 32767},
        {151, "1e300", 32767},    {152, "-1e300", -32768},
        {154, "-110000", -32768}, {155, "110000", 32767},
        {108, "110000", 33528},   {109, "-1e300", -double(FLT_MAX)},
    };
    for (const Case &c : cases) {
        const auto record =
            EncodeGarminWaypoint(c.type, ReadWaypointText(std::string("0,180,") + c.feet + ",B,"));
        ASSERT_TRUE(record) << c.type;
        const ReceivedWaypoint back = DecodeGarminWaypoint(c.type, *record);
        EXPECT_NEAR(back.longitude, 180, 1e-6) << c.type << ' ' << c.feet;
        if (c.metres < -1.0e7) {
            // The float field holds what a float can; the reader takes that for no altitude.
            float metres = 0;
            // The altitude float sits at offset 32 in these records, the same offset
            // D108CarriesTheAltitudeAsAFloat reads.
            std::memcpy(&metres, record->constData() + 32, sizeof metres);
            EXPECT_FLOAT_EQ(metres, static_cast<float>(c.metres)) << c.type;
        } else {
            ASSERT_TRUE(back.altitudeMetres) << c.type << ' ' << c.feet;
            EXPECT_NEAR(*back.altitudeMetres, c.metres, 0.01) << c.type << ' ' << c.feet;
        }
    }
}

TEST(WaypointTexts, FeetBeyondAnIntAreHeldAtItsEnds)
{
    // 1e300 m is held at the int maximum, and 100 m gives 328.
    EXPECT_EQ(FeetFromMetres(1.0e300), 2147483647);
    EXPECT_EQ(FeetFromMetres(-1.0e300), -2147483647 - 1);
    EXPECT_EQ(FeetFromMetres(100), 328);
    // Truncation is toward zero, so -12.9 gives -12.
    EXPECT_EQ(WholeFeet(-12.9), -12);
    EXPECT_EQ(WholeFeet(1.0e300), 2147483647);
}

TEST(GarminRecords, EveryTypeHasItsSizeAndReadsBack)
{
    struct Case {
        int type;
        int size; // for the name "AB" and comment "C"
        bool comment;
        bool altitude;
    };
    // Types 105 and 106 carry no comment, and only types from 108 upward carry an altitude.
    const Case cases[] = {
        {100, 58, true, false}, {101, 63, true, false},  {102, 64, true, false},  {103, 60, true, false},
        {104, 65, true, false}, {105, 13, false, false}, {106, 28, false, false}, {107, 65, true, false},
        {108, 57, true, true},  {109, 61, true, true},   {150, 115, true, true},  {151, 124, true, true},
        {152, 124, true, true}, {154, 126, true, true},  {155, 127, true, true},
    };
    const WaypointText text = ReadWaypointText("-33.86,151.2,100,AB,C");
    for (const Case &c : cases) {
        const auto record = EncodeGarminWaypoint(c.type, text);
        ASSERT_TRUE(record) << c.type;
        EXPECT_EQ(record->size(), c.size) << c.type;
        const ReceivedWaypoint back = DecodeGarminWaypoint(c.type, *record);
        EXPECT_EQ(back.name, "AB") << c.type;
        EXPECT_EQ(back.comment, c.comment ? "C" : "") << c.type;
        EXPECT_NEAR(back.latitude, -33.86, 1e-7) << c.type;
        EXPECT_NEAR(back.longitude, 151.2, 1e-7) << c.type;
        EXPECT_EQ(back.altitudeMetres.has_value(), c.altitude) << c.type;
    }
    // These two types have no encoding, so the optional is empty.
    EXPECT_FALSE(EncodeGarminWaypoint(110, text));
    EXPECT_FALSE(EncodeGarminWaypoint(153, text));
}

TEST(GarminRecords, D108CarriesTheAltitudeAsAFloat)
{
    const auto record = EncodeGarminWaypoint(108, ReadWaypointText("1,2,100,AB,C"));
    ASSERT_TRUE(record);
    float metres = 0;
    std::memcpy(&metres, record->constData() + 32, sizeof metres);
    // 100 ft is 30.48 m exactly.
    EXPECT_FLOAT_EQ(metres, 30.48f);
    EXPECT_EQ(record->mid(0, 6).toHex(), "00ff00601200");
    EXPECT_EQ(record->mid(48), QByteArray("AB\0C\0\0\0\0\0", 9));
}

TEST(GarminRecords, D109StartsWithItsTypeClassColourAndAttributes)
{
    const auto record = EncodeGarminWaypoint(109, ReadWaypointText("1,2,100,AB,C"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mid(0, 4).toHex(), "01001f70");
    EXPECT_EQ(record->mid(48, 4).toHex(), "ffffffff");
    EXPECT_EQ(record->mid(52, 3), QByteArray("AB\0", 3));
}

TEST(GarminRecords, D15xHaveASpareByteBeforeTheClass)
{
    const WaypointText text = ReadWaypointText("1,2,100,AB,C");
    EXPECT_EQ(EncodeGarminWaypoint(151, text)->mid(122, 2).toHex(), "0002");
    EXPECT_EQ(EncodeGarminWaypoint(152, text)->mid(122, 2).toHex(), "0004");
    EXPECT_EQ(EncodeGarminWaypoint(154, text)->mid(122, 4).toHex(), "00041200");
    EXPECT_EQ(EncodeGarminWaypoint(155, text)->mid(122, 5).toHex(), "0004120003");
}

TEST(GarminRecords, SixteenBitAltitudesAreWholeMetres)
{
    const auto record = EncodeGarminWaypoint(150, ReadWaypointText("1,2,100,A,"));
    ASSERT_TRUE(record);
    const ReceivedWaypoint back = DecodeGarminWaypoint(150, *record);
    // Type 150 keeps whole metres: 100 ft is 30.48 m, read back as 30, which makes 98 ft rather
    // than 100.
    EXPECT_EQ(back.altitudeMetres, 30);
    EXPECT_EQ(FeetFromMetres(*back.altitudeMetres), 98);
}

TEST(GarminRecords, LongNamesAndCommentsFitThePacket)
{
    // A 190-byte name and a 200-byte comment together exceed 255 bytes. The record stays within
    // 255 and keeps the whole name, so the comment is what gets cut.
    const WaypointText text =
        ReadWaypointText("1,2,3," + std::string(190, 'N') + "," + std::string(200, 'C'));
    for (const int type : {108, 109}) {
        const auto record = EncodeGarminWaypoint(type, text);
        ASSERT_TRUE(record);
        EXPECT_LE(record->size(), 255) << type;
        EXPECT_EQ(DecodeGarminWaypoint(type, *record).name, QByteArray(190, 'N')) << type;
    }
}

TEST(MagellanSentences, FramesWithTheExclusiveOrOfTheBody)
{
    // The sentence is the body between $ and *, then two upper-case hex digits of the exclusive-or
    // of the body's bytes, then CR LF.
    EXPECT_EQ(MagellanProtocol::Frame("PMGNCMD,VERSION"),
              "$PMGNCMD,VERSION*" +
                  QByteArray::number(MagellanProtocol::Checksum("PMGNCMD,VERSION"), 16)
                      .toUpper()
                      .rightJustified(2, '0') +
                  "\r\n");
    // A one-byte body has its own byte as its checksum: A is 0x41.
    EXPECT_EQ(MagellanProtocol::Frame("A").right(5), "*41\r\n");
}

TEST(MagellanSentences, WaypointBodyTruncatesMinutes)
{
    struct Case {
        const char *text;
        const char *body;
    };
    // Degrees and minutes are written as ddmm.mmmm and dddmm.mmmm with hemisphere letters, so 48.5
    // becomes 4830.0000 N. Zero is written as S and W. Feet are truncated and tagged F.
    const Case cases[] = {
        {"48.5,-11.25,1000,HOME,HOUSE", "PMGNWPL,4830.0000,N,01115.0000,W,1000,F,HOME,HOUSE,a"},
        {"0,0,0,Z,", "PMGNWPL,0000.0000,S,00000.0000,W,0,F,Z,,a"},
        // 0.86 and 0.2 of a degree are a hair below 51.6 and 12 minutes in binary: truncation shows it.
        {"-33.86,151.2,12.9,SYD,", "PMGNWPL,3351.5999,S,15111.9999,E,12,F,SYD,,a"},
        {"0,180,110000,B,", "PMGNWPL,0000.0000,S,18000.0000,E,110000,F,B,,a"},
        // What the digits and a whole number of feet can write, at most.
        {"1e300,-1e300,-1e300,X,", "PMGNWPL,9959.9999,N,99959.9999,W,-2147483648,F,X,,a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MagellanProtocol::WaypointBody(c.text), c.body) << c.text;
}

TEST(MagellanSentences, ReceivedWaypointsWithAndWithoutAltitude)
{
    // 0030.000 N is 30 minutes, or 0.5 degrees, and W makes the longitude negative.
    const MagellanWaypoint a = DecodeMagellanWaypoint("$PMGNWPL,0030.000,N,00015.000,W,0,M,A,B,a*00\r\n");
    EXPECT_DOUBLE_EQ(a.latitude, 0.5);
    EXPECT_DOUBLE_EQ(a.longitude, -0.25);
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(a.comment, "B");
    // An altitude of 328 in F and one of 100 in M both come out as 328 ft.
    EXPECT_EQ(FeetFromMetres(*DecodeMagellanWaypoint("$PMGNWPL,1,N,1,E,328,F,A,B*00\r\n").altitudeMetres),
              328);
    EXPECT_EQ(FeetFromMetres(*DecodeMagellanWaypoint("$PMGNWPL,1,N,1,E,100,M,A,B*00\r\n").altitudeMetres),
              328);
    // When the fields after the longitude hold no altitude and unit, they are still read as name
    // and comment, and the altitude stays empty.
    const MagellanWaypoint b = DecodeMagellanWaypoint("$PMGNWPL,4830.000,S,01115.000,E,NAME,COMMENT*00\r\n");
    EXPECT_EQ(b.name, "NAME");
    EXPECT_EQ(b.comment, "COMMENT");
    EXPECT_DOUBLE_EQ(b.latitude, -48.5);
    EXPECT_FALSE(b.altitudeMetres);
}

TEST(WaypointTexts, SplitIntoAtMostTenFields)
{
    // Adjacent commas give an empty field, and fields past the last comma read empty.
    const Fields fields = SplitFields("a,b,,d");
    EXPECT_EQ(fields[1], "b");
    EXPECT_EQ(fields[2], "");
    EXPECT_EQ(fields[4], "");
    // An eleventh field is dropped; the tenth holds 9.
    EXPECT_EQ(SplitFields("0,1,2,3,4,5,6,7,8,9,10")[9], "9");
    // Leading blanks and a sign may come first, and trailing text is ignored. Text with no number
    // reads as 0.
    EXPECT_DOUBLE_EQ(DecimalValue(" -12.5abc"), -12.5);
    EXPECT_DOUBLE_EQ(DecimalValue("x"), 0);
}

} // namespace
} // namespace trakbox
