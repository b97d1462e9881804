// Where the taskbar object comes from. Without a desktop that offers one its creation fails; the
// session bus offers launcher progress (launcher_entry.h), and headless tests hand out recording
// objects instead.
#pragma once

#include "win32_api.h"

namespace standin {

using TaskbarFactory = ITaskbarList3* (*)();
void SetTaskbarFactory(TaskbarFactory factory);

// Whether showing a window makes a taskbar button for it, announced with the registered
// "TaskbarButtonCreated" message as the platform's shell does.
void AnnounceTaskbarButtons(bool on);
bool TaskbarButtonsAnnounced();

}  // namespace standin
