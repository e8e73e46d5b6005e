// The sample regulation of the input pins: common start, frame grid, time-lapse, stream flags.
#include <gtest/gtest.h>

#include <vector>

#include "Tapewell/ITapewell.h"
#include "Tapewell/SampleRegulator.h"

namespace
{

const LONGLONG T = 333333;

RegSample S(LONGLONG start, LONGLONG stop, LONGLONG m0 = -1, LONGLONG m1 = -1)
{
    RegSample s = {};
    s.bHasTime = TRUE;
    s.tStart = start;
    s.tStop = stop;
    s.bHasMediaTime = m0 >= 0;
    s.mStart = m0;
    s.mStop = m1;
    return s;
}

RegContext C(DWORD policy, DWORD flags, int videoType, LONGLONG interval = 30000000)
{
    RegContext c = {};
    c.dwPolicy = policy;
    c.dwRecFlags = flags;
    c.nVideoType = videoType;
    c.llInterval = interval;
    c.llFrameTime = T;
    return c;
}

// The whole decision, as the pin makes it (no video delay).
RegAction Decide(CSampleRegulator& r, int pin, const RegSample& s, const RegContext& c, RegOutput* out)
{
    RegAction a = r.Begin(pin, s, c, out);
    if (a == REG_CONTINUE)
        a = r.Finish(pin, s, c, out);
    return a;
}

} // namespace

TEST(SampleRegulator, BothStreamsStartAtTheBaseTime)
{
    struct Case { LONGLONG videoEnd; LONGLONG base; };
    const Case cases[] = {{1100000, 1100000}, {900000, 1000000}};
    for (const Case& k : cases) {
        CSampleRegulator r;
        RegOutput out;
        const RegContext c = C(TPWD_SEND, 0, 1);
        // Video before any audio is dropped; its end moves the video mark.
        EXPECT_EQ(REG_DROP, Decide(r, REG_PIN_VIDEO, S(k.videoEnd - 2 * T, k.videoEnd - T), c, &out));
        EXPECT_EQ(REG_DROP, Decide(r, REG_PIN_VIDEO, S(k.videoEnd - T, k.videoEnd), c, &out));
        // The first audio sample sets the base; it goes on only when it does not start before it.
        const RegAction first = Decide(r, REG_PIN_AUDIO, S(1000000, 1200000), c, &out);
        EXPECT_EQ(k.base, r.BasePTS());
        EXPECT_EQ(k.base == 1000000 ? REG_TRANSFER : REG_DROP, first);
        if (first == REG_TRANSFER) {
            EXPECT_EQ(0, out.tStart);
        }
        // Later samples are relative to the base time.
        EXPECT_EQ(REG_TRANSFER, Decide(r, REG_PIN_AUDIO, S(1200000, 1400000), c, &out));
        EXPECT_EQ(1200000 - k.base, out.tStart);
        EXPECT_EQ(REG_TRANSFER, Decide(r, REG_PIN_VIDEO, S(1300000, 1300000 + T), c, &out));
        EXPECT_EQ(1300000 - k.base, out.tStart);
    }
}

// Audio captured in blocks arrives with times well behind the video frames that come at the
// same moment: no stream of a Windows Media recording gets a time before zero, and the two keep
// their distance.
TEST(SampleRegulator, AudioThatLagsTheVideoGetsNoTimeBeforeZero)
{
    CSampleRegulator r;
    RegOutput out;
    const RegContext c = C(TPWD_SEND, 0, 1);
    const LONGLONG block = 1000000;
    // Video first (now), then the first audio block, stamped a second earlier.
    EXPECT_EQ(REG_DROP, Decide(r, REG_PIN_VIDEO, S(20000000, 20000000 + T), c, &out));
    EXPECT_EQ(REG_DROP, Decide(r, REG_PIN_AUDIO, S(19000000, 19000000 + block), c, &out));
    const LONGLONG base = r.BasePTS();
    ASSERT_NE(REG_UNSET, base);
    LONGLONG video = 20000000 + T, audio = 19000000 + block;
    LONGLONG firstVideo = REG_UNSET;
    for (int i = 0; i < 30; ++i) {
        if (Decide(r, REG_PIN_VIDEO, S(video, video + T), c, &out) == REG_TRANSFER) {
            EXPECT_GE(out.tStart, 0) << i;
            EXPECT_EQ(video - base, out.tStart) << i;
            if (firstVideo == REG_UNSET)
                firstVideo = out.tStart;
        }
        video += T;
        if (i % 3 == 2) {
            if (Decide(r, REG_PIN_AUDIO, S(audio, audio + block), c, &out) == REG_TRANSFER) {
                EXPECT_GE(out.tStart, 0) << i;
                EXPECT_EQ(audio - base, out.tStart) << i;
            }
            audio += block;
        }
    }
    EXPECT_NE(REG_UNSET, firstVideo);
}

TEST(SampleRegulator, AviVideoLandsOnTheFrameGrid)
{
    CSampleRegulator r;
    RegOutput out;
    const RegContext c = C(TPWD_SEND, TPWD_RECFLAG_NO_AUDIO, 2);
    // With audio off the grid is the frame index of the media time.
    const LONGLONG arrivals[] = {5000000, 5300000, 5700000, 5710000};
    const RegAction expected[] = {REG_TRANSFER, REG_TRANSFER, REG_TRANSFER, REG_TRANSFER};
    const LONGLONG index[] = {0, 1, 2, 2};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(expected[i], Decide(r, REG_PIN_VIDEO, S(arrivals[i], arrivals[i] + T), c, &out)) << i;
        EXPECT_EQ(index[i], out.mStart) << i;
    }

    // With both streams the regulated start is the grid time; a repeat of a slot is dropped,
    // and the very first frame (slot 0) is not.
    CSampleRegulator both;
    const RegContext cb = C(TPWD_SEND, 0, 2);
    EXPECT_EQ(REG_DROP, Decide(both, REG_PIN_AUDIO, S(0, 100000), cb, &out));
    EXPECT_EQ(REG_DROP, Decide(both, REG_PIN_VIDEO, S(0, T), cb, &out));  // before base (100000)
    const LONGLONG starts[] = {100000, 400000, 800000, 810000};
    const RegAction act[] = {REG_TRANSFER, REG_TRANSFER, REG_TRANSFER, REG_DROP};
    const LONGLONG grid[] = {0, T, 2 * T, 2 * T};
    for (int i = 0; i < 4; i++) {
        RegAction a = Decide(both, REG_PIN_VIDEO, S(starts[i], starts[i] + T), cb, &out);
        EXPECT_EQ(act[i], a) << i;
        if (a == REG_TRANSFER) {
            EXPECT_EQ(grid[i], out.tStart) << i;
            EXPECT_EQ(grid[i] + T, out.tStop) << i;
            EXPECT_EQ(i, out.mStart) << i;
        }
    }
}

TEST(SampleRegulator, TimeLapseTakesOneFramePerIntervalAsConsecutiveFrames)
{
    CSampleRegulator r;
    RegOutput out;
    const RegContext c = C(TPWD_INTERVAL_SEND, TPWD_RECFLAG_NO_AUDIO, 2, 30000000);
    std::vector<RegOutput> taken;
    for (int f = 0; f < 30 * 10; f++) {
        const LONGLONG t = 7000000 + f * T;
        if (Decide(r, REG_PIN_VIDEO, S(t, t + T), c, &out) == REG_TRANSFER)
            taken.push_back(out);
        if (f % 3 == 0) {
            EXPECT_EQ(REG_DROP, Decide(r, REG_PIN_AUDIO, S(t, t + 100000), c, &out));
        }
    }
    ASSERT_EQ(4u, taken.size());  // at 0, 3, 6 and 9 seconds
    for (size_t i = 0; i < taken.size(); i++) {
        EXPECT_EQ((LONGLONG)i * T, taken[i].tStart);
        EXPECT_EQ((LONGLONG)(i + 1) * T, taken[i].tStop);
        EXPECT_EQ((LONGLONG)i, taken[i].mStart);
        EXPECT_EQ((LONGLONG)i + 1, taken[i].mStop);
    }
}

TEST(SampleRegulator, OneStreamOffKeepsTimesRelativeAndDropsTheOther)
{
    CSampleRegulator r;
    RegOutput out;
    const RegContext c = C(TPWD_SEND, TPWD_RECFLAG_NO_VIDEO, 2);
    // A video sample first does not set the start of an audio-only recording.
    EXPECT_EQ(REG_DROP, Decide(r, REG_PIN_VIDEO, S(100, 100 + T), c, &out));
    EXPECT_EQ(REG_TRANSFER, Decide(r, REG_PIN_AUDIO, S(2000000, 2100000, 88200, 92610), c, &out));
    EXPECT_EQ(0, out.tStart);
    EXPECT_EQ(0, out.mStart);
    EXPECT_EQ(REG_TRANSFER, Decide(r, REG_PIN_AUDIO, S(2100000, 2200000, 92610, 97020), c, &out));
    EXPECT_EQ(100000, out.tStart);
    EXPECT_EQ(4410, out.mStart);
}

TEST(SampleRegulator, TimesNeverGoBackAfterAPauseInTheMiddle)
{
    // Upstream times continue after a pause; a sample from before the pause that arrives late
    // (or a repeated time) is not handed on.
    CSampleRegulator r;
    RegOutput out;
    const RegContext c = C(TPWD_SEND, TPWD_RECFLAG_NO_AUDIO, 1);
    LONGLONG last = -1;
    const LONGLONG starts[] = {0, T, 2 * T, 2 * T, T, 3 * T, 10 * T};
    int transferred = 0;
    for (LONGLONG t : starts) {
        if (Decide(r, REG_PIN_VIDEO, S(t, t + T), c, &out) == REG_TRANSFER) {
            EXPECT_GT(out.tStart, last);
            last = out.tStart;
            transferred++;
        }
    }
    EXPECT_EQ(5, transferred);
}

TEST(SampleRegulator, BlockAndMissingTimesDrop)
{
    CSampleRegulator r;
    RegOutput out;
    EXPECT_EQ(REG_DROP, Decide(r, REG_PIN_VIDEO, S(0, T), C(TPWD_BLOCK, 0, 2), &out));
    RegSample untimed = S(0, 0);
    untimed.bHasTime = FALSE;
    EXPECT_EQ(REG_DROP, Decide(r, REG_PIN_AUDIO, untimed, C(TPWD_SEND, 0, 2), &out));
}

TEST(SampleRegulator, FrameIndexRoundsHalfUpAlsoBelowZero)
{
    EXPECT_EQ(0, CSampleRegulator::FrameIndex(0, 100));
    EXPECT_EQ(0, CSampleRegulator::FrameIndex(49, 100));
    EXPECT_EQ(1, CSampleRegulator::FrameIndex(50, 100));
    EXPECT_EQ(0, CSampleRegulator::FrameIndex(-50, 100));
    EXPECT_EQ(-1, CSampleRegulator::FrameIndex(-51, 100));
    // A type without a frame duration uses 30 frames per second instead of dividing by zero.
    EXPECT_EQ(3, CSampleRegulator::FrameIndex(1000000, 0));
}
