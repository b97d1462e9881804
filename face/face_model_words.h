// What the face shows, in words, for a screen reader, and what a change between two faces is
// worth saying at once. Must not include any platform header.
#pragma once

#include <string>

#include "face_model.h"

// "24:57 left, running, ends at 09:37": the time left (or the overtime), whether the countdown
// runs, and the end time to the minute, as the face shows them.
std::string FaceInWords(const FaceModel& face);

struct FaceNews {
    // Said once, at once: a start, a stop, the expiry. Empty when there is nothing to say: the
    // countdown's own ticks are no news.
    std::string announcement;
    // The setting changed while stopped (by a key, the wheel or a drag): the words changed by
    // the user's hand, not by the clock.
    bool settingChanged = false;
};
FaceNews FaceNewsBetween(const FaceModel& before, const FaceModel& after);
