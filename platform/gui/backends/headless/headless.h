#pragma once
// Test controls of the headless backend: the virtual clock, beeps, and the
// driver that acts for the user while a modal loop waits.
#include "platform/gui/window.h"

#include <cstdint>
#include <functional>

/// Moves the virtual clock forward; timers that fall due fire at the next pump.
void HeadlessAdvanceClock(std::uint32_t ms);
std::uint32_t HeadlessClock();
/// Number of beeps since start (message boxes, clicks on disabled windows).
int HeadlessBeepCount();
/// Called whenever a loop waits for input in headless mode; it acts for the user
/// (injects input, advances the clock). A loop whose driver does nothing for many
/// turns in a row, or that has no driver, ends as if it were cancelled.
void SetHeadlessDriver(std::function<void()> driver);

// Conveniences for tests: input at a point of a window's client area, then pump.
void HeadlessClick(HWindow hwnd, TPoint client, int button = MOUSE_LEFT);
void HeadlessDoubleClick(HWindow hwnd, TPoint client);
void HeadlessMouseMove(HWindow hwnd, TPoint client);
void HeadlessMouseDown(HWindow hwnd, TPoint client, int button = MOUSE_LEFT);
void HeadlessMouseUp(HWindow hwnd, TPoint client, int button = MOUSE_LEFT);
/// Key down and up (with the character it types), then pump.
void HeadlessKey(unsigned vk);
void HeadlessType(const std::string& text);
