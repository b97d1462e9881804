// The face in words: the same values the face shows, read out as a sentence.
#include "face_model_words.h"

#include <cstdio>
#include <string_view>

namespace {

// `lead`, the time ("24:57 left", "1:05 overtime"; the minutes without leading zeros, as on the
// face), then the state and the end time to the minute where asked for. A label that the clock
// could not convert says nothing.
std::string Sentence(const char* lead, const FaceModel& face, bool withState, bool withEnd) {
    char text[128];
    int length =
        std::snprintf(text, sizeof text, "%s%d:%02d %s", lead, static_cast<int>(face.minutes),
                      static_cast<int>(face.seconds), face.negative ? "overtime" : "left");
    if (withState) {
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                                ", %s", face.running ? "running" : "stopped");
    }
    const std::string_view label = face.endTimeText.View();
    if (withEnd && label.size() >= 5 && label[0] != '-') {
        const char* end = !face.running ? "would end at" : face.negative ? "ended at" : "ends at";
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                                ", %s %.5s", end, label.data());
    }
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

std::string FaceInWords(const FaceModel& face) {
    return Sentence("", face, true, true);
}

FaceNews FaceNewsBetween(const FaceModel& before, const FaceModel& after) {
    FaceNews news;
    if (!before.running && after.running) {
        news.announcement = Sentence("Started, ", after, false, true);
    } else if (before.running && !after.running) {
        news.announcement = Sentence("Stopped, ", after, false, false);
    } else if (after.running && !before.negative && after.negative) {
        news.announcement = Sentence("Time is up, ", after, false, false);
    } else if (!after.running && before.shownSeconds != after.shownSeconds) {
        news.settingChanged = true;
    }
    return news;
}
