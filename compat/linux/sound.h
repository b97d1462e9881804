// Tones, played by a short-lived player program (ovenbell-tones) so that the audio library never
// enters the timer's process. The player is started for a tone and ends once tones have stopped
// coming for a moment; without the player, the audio library or an audio device every tone is
// silent and nothing fails. The environment the timer has when a player starts (SDL_AUDIODRIVER
// and the like) is the player's.
// Each player is reaped as it ends by a SIGCHLD handler that the first start installs for the
// process, letting SIGCHLD through where the mask it inherited blocks it; it touches no other
// child, and calls a handler that was there before it.
#pragma once

#include <cstdint>

namespace standin::sound {

// The platform's simple beep, played where the speaker's default beep would sound.
inline constexpr std::uint32_t SimpleBeepHz = 880;
inline constexpr std::uint32_t SimpleBeepMs = 120;

// Queues a tone and returns at once; the caller decides whether to wait for it. A tone outside
// the player's bounds (tones/tone_request.h: the platform's beep range, a second at most) is
// silent.
void QueueTone(std::uint32_t frequencyHz, std::uint32_t durationMs);
void PlaySimpleBeep();

// Waits until every queued tone has been played and the player has ended, but no longer than
// `graceMs` past the end of the last tone (the next tone starts a player afresh, with whatever
// driver the environment then names). A player not waited for ends by itself all the same.
// True when the player has ended (or there was none).
inline constexpr std::uint32_t QuitGraceMs = 500;
bool Finish(std::uint32_t graceMs = QuitGraceMs);

}  // namespace standin::sound
