// Tests of the face in words: what a screen reader is told of each kind of face, and which
// changes between two faces are announced (starts, stops, the expiry) and which are not (ticks).
#include "face_model_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace {

constexpr FaceRect ClientRect{0, 0, 230, 80};
// 2023-11-14 22:13:20 UTC.
constexpr std::int64_t FixedNow = 1700000000;

// The words depend on the local time: the tests read it in UTC.
void UseUtc() {
#ifdef _WIN32
    _putenv_s("TZ", "UTC0");
    _tzset();
#else
    setenv("TZ", "UTC0", 1);
    tzset();
#endif
}

FaceModel Face(bool running, std::int32_t setSeconds, std::int32_t remainingSeconds,
               std::int64_t now = FixedNow) {
    UseUtc();
    CountdownState state;
    state.stopped = !running;
    state.setSeconds = setSeconds;
    state.remainingSeconds = remainingSeconds;
    return BuildFaceModel(state, ClientRect, now);
}

TEST(FaceInWords, SaysTheTimeTheStateAndTheEndTime) {
    struct Case {
        const char* name;
        FaceModel face;
        const char* words;
    };
    const Case cases[] = {
        {"running", Face(true, 1800, 1497), "24:57 left, running, ends at 22:38"},
        {"stopped: when a start now would end", Face(false, 600, 0),
         "10:00 left, stopped, would end at 22:23"},
        {"running at zero", Face(true, 600, 0), "0:00 left, running, ends at 22:13"},
        {"seconds below ten keep two digits", Face(true, 600, 65),
         "1:05 left, running, ends at 22:14"},
        // In overtime the label holds the moment of expiry.
        {"overtime", Face(true, 600, -65), "1:05 overtime, running, ended at 22:12"},
        {"a setting beyond the usual range", Face(false, 60000, 0),
         "1000:00 left, stopped, would end at 14:53"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FaceInWords(c.face), c.words) << c.name;
    }
}

TEST(FaceInWords, SaysTheLowestValueWhole) {
    const std::string words =
        FaceInWords(Face(true, 600, std::numeric_limits<std::int32_t>::min()));
    EXPECT_EQ(words.rfind("35791394:08 overtime, running", 0), 0u) << words;
}

TEST(FaceInWords, LeavesOutAnEndTimeTheClockCannotConvert) {
    // Far beyond any year the C runtime converts: the face shows dashes, the words say nothing.
    const FaceModel face = Face(true, 600, 600, std::numeric_limits<std::int64_t>::max() / 2);
    ASSERT_EQ(face.endTimeText, "--:--:--");
    EXPECT_EQ(FaceInWords(face), "10:00 left, running");
}

TEST(FaceNewsBetween, AnnouncesStartsStopsAndTheExpiryOnly) {
    struct Case {
        const char* name;
        FaceModel before;
        FaceModel after;
        const char* announcement;
        bool settingChanged;
    };
    const Case cases[] = {
        {"start", Face(false, 600, 0), Face(true, 600, 600), "Started, 10:00 left, ends at 22:23",
         false},
        {"stop", Face(true, 600, 297), Face(false, 297, 0), "Stopped, 4:57 left", false},
        {"stop in overtime", Face(true, 600, -3), Face(false, 0, 0), "Stopped, 0:00 left", false},
        {"expiry", Face(true, 600, 0), Face(true, 600, -1), "Time is up, 0:01 overtime", false},
        {"expiry seen late", Face(true, 600, 2), Face(true, 600, -3), "Time is up, 0:03 overtime",
         false},
        // The countdown's ticks, before and after the expiry, are no news.
        {"a tick", Face(true, 600, 599), Face(true, 600, 598), "", false},
        {"a tick at zero", Face(true, 600, 1), Face(true, 600, 0), "", false},
        {"a tick in overtime", Face(true, 600, -1), Face(true, 600, -2), "", false},
        // Nor is the clock moving on under a stopped face.
        {"stopped, a second later", Face(false, 600, 0), Face(false, 600, 0, FixedNow + 1), "",
         false},
        {"the setting adjusted", Face(false, 600, 0), Face(false, 610, 0), "", true},
    };
    for (const Case& c : cases) {
        const FaceNews news = FaceNewsBetween(c.before, c.after);
        EXPECT_EQ(news.announcement, c.announcement) << c.name;
        EXPECT_EQ(news.settingChanged, c.settingChanged) << c.name;
    }
}

}  // namespace
