// The face in words: the same values the face shows, read out as a sentence.
#include "face_model_words.h"

#include <string_view>

namespace {

// "24:57 left" or "1:05 overtime"; the minutes without leading zeros, as on the face.
std::string TimeInWords(const FaceModel& face) {
    std::string seconds = std::to_string(face.seconds);
    if (seconds.size() < 2) seconds.insert(0, 1, '0');
    return std::to_string(face.minutes) + ":" + seconds + (face.negative ? " overtime" : " left");
}

// The label's hour and minute; a label the clock could not convert says nothing.
std::string EndInWords(const FaceModel& face) {
    const std::string_view label = face.endTimeText.View();
    if (label.size() < 5 || label[0] == '-') return {};
    const std::string clock(label.substr(0, 5));
    if (!face.running) return "would end at " + clock;
    return (face.negative ? "ended at " : "ends at ") + clock;
}

std::string Joined(std::string first, const std::string& second) {
    if (!second.empty()) first += ", " + second;
    return first;
}

}  // namespace

std::string FaceInWords(const FaceModel& face) {
    return Joined(TimeInWords(face) + (face.running ? ", running" : ", stopped"), EndInWords(face));
}

FaceNews FaceNewsBetween(const FaceModel& before, const FaceModel& after) {
    FaceNews news;
    if (!before.running && after.running) {
        news.announcement = Joined("Started, " + TimeInWords(after), EndInWords(after));
    } else if (before.running && !after.running) {
        news.announcement = "Stopped, " + TimeInWords(after);
    } else if (after.running && !before.negative && after.negative) {
        news.announcement = "Time is up, " + TimeInWords(after);
    } else if (!after.running && before.shownSeconds != after.shownSeconds) {
        news.settingChanged = true;
    }
    return news;
}
