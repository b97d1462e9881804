// The timer window in words: the face model built from the countdown state as a paint would
// build it, read out by the face's own words; the news between two turns of the message loop.
#include "accessibility/face_describer.h"

#include <ctime>
#include <optional>

#include "countdown.h"
#include "face_model.h"
#include "face_model_words.h"
#include "timer_window.h"
#include "window_system.h"

namespace standin::accessibility {

namespace {

FaceModel FaceNow(const Window& window) {
    return BuildFaceModel(countdownState, FaceRect{0, 0, window.clientWidth, window.clientHeight},
                          static_cast<std::int64_t>(std::time(nullptr)));
}

// The program's window of its own class: the timer.
const Window* Timer(HWND handle) {
    const Window* window = FindWindow(handle);
    return window != nullptr && window->windowClass.name == WindowClassName ? window : nullptr;
}

class TimerFace final : public Describer {
  public:
    std::string Words(HWND window) override {
        const Window* timer = Timer(window);
        return timer != nullptr ? FaceInWords(FaceNow(*timer)) : std::string();
    }

    WindowNews News(HWND window) override {
        const Window* timer = Timer(window);
        if (timer == nullptr) return {};
        const FaceModel now = FaceNow(*timer);
        WindowNews news;
        if (last_) {
            const FaceNews change = FaceNewsBetween(*last_, now);
            news.announcement = change.announcement;
            news.wordsChangedByUser = change.settingChanged;
        }
        last_ = now;
        return news;
    }

  private:
    std::optional<FaceModel> last_;
};

}  // namespace

Describer& TimerFaceDescriber() {
    static TimerFace describer;
    return describer;
}

}  // namespace standin::accessibility
